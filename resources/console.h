// The console message ring: player-visible lines posted by console_print, drawn in place by the
// console page and the message overlay, and aged by the frame loop.
#pragma once

constexpr int console_line_count = 1000;
constexpr int console_line_size = 128; // 127 characters and the terminating zero

// How a ring line follows the one before it: a message too long for one line goes on in the next.
enum { line_starts = 0, line_continues_after_blank = 1, line_continues_in_word = 2 };

struct console_ring_state {
    char lines[console_line_count][console_line_size];
    char continues[console_line_count]; // line_starts, or how the line goes on from the one before
    int next_line;                      // the line the next message takes
    int visible_count;                  // how many of the newest lines the overlay shows
    double show_until;                  // game_clock time after which one more line is hidden
};

extern console_ring_state console_ring;
extern int message_lines; // the most console lines the message overlay shows

// Logs the text and stores its first 127 characters as the newest ring line.
void console_print(const char* text);
// console_print of a text that may be longer than a ring line (a chat line): split into lines
// of at most 127 characters at blanks, a word longer than a line cut where it must be (never
// inside a colour code); the blanks at a split go, and each later line is marked as going on
// from the one before, so that the overlay can join and wrap them as one text.
void console_print_wrapped(const char* text);
// Once per frame while a track is loaded: past the deadline, one line leaves every 5 s.
void age_console_lines();
// Empties all lines (start-up).
void clear_console_ring();
// Sets message_lines, kept within 0..1000: the overlay walks that many ring lines.
void set_message_lines(int lines);

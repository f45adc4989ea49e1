// console_print, ageing and clearing of the console ring.
#include "resources/console.h"

#include "platform/log.h"
#include "resources/game_clock.h"

#include <cstring>
#include <string>

console_ring_state console_ring = {};
int message_lines = 5;

namespace {
// A line stays at least as long after its post as each later line gets, so a reason followed
// at once by routine lines (a refusal, then "Disconnected") can still be read.
constexpr double shown_after_post = 5.0;
constexpr double shown_per_line = 5.0;
constexpr size_t ring_line_length = console_line_size - 1;
constexpr char escape = 27;

// A cut before cut that leaves every colour code whole: at the code's escape when the cut
// falls inside one (ESC, an optional '[', up to its final character from '@' to '~').
size_t outside_colour_code(const char* text, size_t cut)
{
    size_t after = cut; // just after the last escape before the cut
    while (after > 0 && text[after - 1] != escape)
        after--;
    if (after == 0)
        return cut;
    size_t end = after;
    if (end < cut && text[end] == '[')
        end++;
    while (end < cut && !(text[end] >= '@' && text[end] <= '~'))
        end++;
    // A code that a line cannot hold whole from the text's start is cut all the same.
    return end < cut || after == 1 ? cut : after - 1;
}

// Where the first line of a long text ends: before the last run of blanks that keeps it within
// a ring line, else as far as a line reaches.
size_t line_end(const char* text)
{
    size_t end = ring_line_length;
    while (end > 0 && text[end] != ' ')
        end--;
    while (end > 0 && text[end - 1] == ' ')
        end--;
    return end > 0 ? end : outside_colour_code(text, ring_line_length);
}
} // namespace

void console_print(const char* text)
{
    size_t length = strlen(text);
    // A line that sets a colour ends with a reset in the log.
    const char* reset = strchr(text, 27) ? "\033[0m" : "";
    if (length > 0 && text[length - 1] == '\n')
        log_printf("%s%s", text, reset);
    else
        log_printf("%s%s\n", text, reset);
    // What the player was told is in the log file at once, also in the middle of a race, when
    // the log's other lines wait in its buffer.
    commit_log();

    char* line = console_ring.lines[console_ring.next_line];
    console_ring.continues[console_ring.next_line] = line_starts;
    console_ring.next_line = (console_ring.next_line + 1) % console_line_count;
    size_t kept = length < size_t(console_line_size - 1) ? length : size_t(console_line_size - 1);
    memcpy(line, text, kept);
    line[kept] = 0;

    if (console_ring.visible_count < message_lines)
        console_ring.visible_count++;
    console_ring.show_until = game_clock + shown_after_post;
}

void console_print_wrapped(const char* text)
{
    int how = line_starts;
    for (;;) {
        size_t end = strlen(text) > ring_line_length ? line_end(text) : strlen(text);
        console_print(std::string(text, end).c_str());
        int written = (console_ring.next_line + console_line_count - 1) % console_line_count;
        console_ring.continues[written] = char(how);
        text += end;
        how = *text == ' ' ? line_continues_after_blank : line_continues_in_word;
        while (*text == ' ')
            text++;
        if (!*text)
            return;
    }
}

void age_console_lines()
{
    if (game_clock > console_ring.show_until && console_ring.visible_count > 0) {
        console_ring.visible_count--;
        console_ring.show_until = game_clock + shown_per_line;
    }
}

void clear_console_ring()
{
    for (auto& line : console_ring.lines)
        line[0] = 0;
}

void set_message_lines(int lines)
{
    message_lines = lines < 0 ? 0 : lines > console_line_count ? console_line_count : lines;
}

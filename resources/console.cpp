// console_print, ageing and clearing of the console ring.
#include "resources/console.h"

#include "platform/log.h"
#include "resources/game_clock.h"

#include <cstring>

console_ring_state console_ring = {};
int message_lines = 5;

namespace {
// A line stays at least as long after its post as each later line gets, so a reason followed
// at once by routine lines (a refusal, then "Disconnected") can still be read.
constexpr double shown_after_post = 5.0;
constexpr double shown_per_line = 5.0;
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

    char* line = console_ring.lines[console_ring.next_line];
    console_ring.next_line = (console_ring.next_line + 1) % console_line_count;
    size_t kept = length < size_t(console_line_size - 1) ? length : size_t(console_line_size - 1);
    memcpy(line, text, kept);
    line[kept] = 0;

    if (console_ring.visible_count < message_lines)
        console_ring.visible_count++;
    console_ring.show_until = game_clock + shown_after_post;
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

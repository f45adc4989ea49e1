// The console page's input line: enter runs it and keeps it in the history of 100 lines, up and
// down walk the history, page up and down scroll the message list.
#include "race/console_line.h"

#include "race/widget_keys.h"
#include "resources/hook_defaults.h"

#include <algorithm>
#include <cstring>

namespace {

bool is_key(int code, int key) { return code == menu_keys[key]; }

int keep_console_line(const char*)
{
    note_default_hook("run_console_line");
    return 0;
}

// Text is cut at 119 characters, so the terminator lands at index 119 at most, the last byte of an
// entry.
void copy_entry(char* to, const char* from)
{
    size_t n = strnlen(from, console_input_capacity);
    memcpy(to, from, n);
    to[n] = 0;
}

void show_history_entry(int position)
{
    // Saved under the old position before it changes, so a draft in entry 0 or edits to a recalled
    // line survive the walk.
    copy_entry(console_history.entries[console_history.position], console_input.buffer);
    console_history.position = position;
    set_text_field(&console_input, console_history.entries[position]);
    console_input.cursor = int(strlen(console_input.buffer));
}

void enter_line()
{
    if (!run_console_line(console_input.buffer))
        return;
    console_history_state& h = console_history;
    // This replaces any draft in entry 0; a recalled line goes in as a new entry and its old one
    // stays.
    copy_entry(h.entries[0], console_input.buffer);
    h.count = std::min(h.count + 1, console_history_size);
    // The count already includes the new line: from 1 it becomes 2 and one entry shifts; at 100 it
    // stays, 99 shift and the oldest drops out.
    memmove(h.entries[1], h.entries[0], sizeof h.entries[0] * (h.count - 1));
    h.entries[0][0] = 0;
    h.position = 0;
    set_text_field(&console_input, "");
    console_input.cursor = 0;
}

} // namespace

// The count starts at 1 for entry 0, so up on an empty history stays at position 0.
console_history_state console_history = {{}, 1, 0};
int (*run_console_line)(const char* line) = keep_console_line;

void console_key_event(int code)
{
    if (is_key(code, menu_enter) || is_key(code, menu_keypad_enter))
        enter_line();
    else if (is_key(code, menu_up))
        show_history_entry(std::min(console_history.position + 1, console_history.count - 1));
    else if (is_key(code, menu_down))
        show_history_entry(std::max(console_history.position - 1, 0));
    else if (is_key(code, menu_page_up))
        console_scroll = std::min(console_scroll + 1, max_console_scroll);
    else if (is_key(code, menu_page_down))
        console_scroll = std::max(console_scroll - 1, 0);
    else
        text_field_key_pressed(&console_input, code);
}

// The modal message box of fatal paths (missing game data, out of memory). The text always
// goes to standard error as well; the box is shown whenever a display is reachable, also
// before the game's window is open, unless the environment variable below is set (as the
// test command sets it, so that no test waits for a click).
#pragma once

constexpr const char* message_box_off_variable = "TARNEL_NO_MESSAGE_BOX";

void message_box(const char* title, const char* format, ...) __attribute__((format(printf, 2, 3)));

// The modal message box of fatal paths. The text always goes to standard error as well; a box
// is shown only while SDL video is running, so a headless run never blocks.
#pragma once

void message_box(const char* title, const char* format, ...) __attribute__((format(printf, 2, 3)));

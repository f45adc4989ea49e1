// The console input line's record and buffer.
#include "race/console_input.h"

namespace {
char console_input_text[console_input_capacity + 1];
} // namespace

text_field_widget console_input = {"> ", console_input_capacity, console_input_text, 0, 1, {}};
int console_scroll = 0;

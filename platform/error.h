// The platform layer's last-error text, for failures its callers may want to show.
#pragma once

void set_error(const char* text);
const char* get_last_error();

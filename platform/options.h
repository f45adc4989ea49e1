// Platform options from the environment variable ZEPL_OPTIONS, written as "[name:value]".
#pragma once

// The options text, fetched from the environment on the first query and kept (null before).
extern const char* options_text;

int get_option_bool(const char* name, int default_value);
int get_option_int(const char* name, int default_value);

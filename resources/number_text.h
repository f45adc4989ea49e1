// Numbers read from settings texts (configuration lines, setup files, command-line values) as
// "%d" and "%f" read them, made safe: integers saturate, floats must be finite.
#pragma once

// Leading blanks, a sign and digits; the rest is ignored. Beyond int's range the nearest end.
// 0 when the text does not begin with a number.
int read_saturating_int(const char* text, int* out);
// As "%f" reads into a float; 0 for no number and for one that is not finite (nan, inf, 1e999).
// end, when given, gets where the number ended.
int read_finite_float(const char* text, float* out, const char** end = nullptr);

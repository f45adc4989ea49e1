// The program's own formatted input over a stream. Differs from the C library's scanf where
// the loaders rely on it: a literal mismatch returns -1 even after stored fields, only 'f' reads
// floating point, and the one character of look-ahead stays in the stream for the next read
// of any kind (stream_getc, stream_gets, stream_read).
#pragma once

#include "resources/stream.h"

// The number of fields stored, or -1 for a literal mismatch or the end of the data before
// the first field. Integers are stored as int32_t (int16_t with 'h'): 'l' on an integer
// conversion changes nothing, so pass int with %d, never long with %ld.
int stream_scanf(stream* s, const char* format, ...) __attribute__((format(scanf, 2, 3)));

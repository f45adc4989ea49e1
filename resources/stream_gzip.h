// Gzip reading inside the stream layer: the program parses the gzip header itself and
// inflates the raw deflate data that follows. Only the stream layer calls these.
#pragma once

#include <cstdint>

struct stream;

// Sets up inflating for a stream whose file sits at the gzip header; 0 when the header is
// refused or inflate does not start.
int begin_gzip_stream(stream* s);
// Delivers up to count decompressed bytes; a corrupt or cut-off member ends the data.
uint32_t inflate_read(stream* s, unsigned char* buffer, uint32_t count);

// Gzip reading inside the stream layer: the program parses the gzip header itself and
// inflates the raw deflate data that follows. Only the stream layer calls these.
#pragma once

#include <cstdint>

struct stream;

// What begin_gzip_stream gives for a file that ends inside its gzip header.
constexpr int gzip_cut_short = -1;
// Sets up inflating for a stream whose file sits at the gzip header: 1, or 0 when the header is
// refused or inflate does not start, or gzip_cut_short.
int begin_gzip_stream(stream* s);
// Delivers up to count decompressed bytes; a corrupt or cut-off member ends the data and sets
// gzip_failed.
uint32_t inflate_read(stream* s, unsigned char* buffer, uint32_t count);
// What a check inflates at most: far more than any file the game ships, little enough that a
// small file that inflates without end is refused at once.
constexpr uint32_t gzip_inflated_limit = 64u << 20;
// Inflates the rest of the member, the bytes thrown away: 1 when its deflate data ends whole
// within gzip_inflated_limit and matches the trailer's CRC-32 and length; else 0, told of. The
// stream must be set up afresh to be read.
int gzip_data_whole(stream* s);
// Tells the player and the log, once a run for each file, that its gzip data is bad.
void report_bad_gzip(const char* what, const char* file_name);

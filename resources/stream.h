// The stream: the program's one file handle. Opens real paths and "@" names (folder by folder,
// the exact name, then the index's other letter cases; archives last), reads plain, gzip,
// enciphered and enciphered gzip data alike, writes plainly, keeps numbered backups. Formatted
// input is in stream_scanf.h.
#pragma once

#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>
#include <zlib.h>

struct scram_stream;

// Bytes a stream of its own may deliver.
const uint32_t unlimited_stream_length = 2147483647;
// Longest path the stream layer forms or accepts; a longer one is refused, never cut.
const int max_stream_path = 1023;

struct stream {
    FILE* file;            // the archive file for an archive member
    int32_t member_offset; // where the stream's data starts in the file
    uint32_t length_limit; // bytes that may be delivered
    uint32_t position;     // bytes delivered so far (decompressed or plaintext)
    int pushed_back;       // one character handed back by stream_scanf; -1 when none
    int gzip;
    int enciphered;
    uint32_t compressed_length; // gzip: compressed bytes available
    uint32_t compressed_read;   // gzip: compressed bytes taken from the file so far
    int ended;                  // gzip: the deflate data has ended (or failed)
    int gzip_failed;            // gzip: it failed (corrupt, or cut short) rather than ended
    z_stream inflater;
    unsigned char input[16384];
    unsigned char output[1024];
    unsigned char* output_cursor; // next decompressed byte to deliver
    scram_stream* scram;          // enciphered reader
    char gzip_name[1024];         // gzip: the file (or archive:member), for its log line
};

// A mode is a read mode when it holds an 'r' and no '+'; a leading '~' asks for a backup.
int is_read_mode(const char* mode);

stream* stream_open(const char* path, const char* mode);
// The real path that name has in search folder i, as the opens try them in turn: an "@" name
// in each search folder, any other name as itself for i 0 only. "" past the last, and for an
// "@" name that would leave the search folders.
std::string search_folder_path(const char* name, int i);
int open_stream_at(stream* s, const char* path, const char* mode);
// The files of search folder i that a read of the "@" name finds there, now or once the file
// index is built again at the next start: the name and its .gz, .scram and .gz.scram variants,
// in any letter case. Real paths; empty when there is none.
std::vector<std::string> search_folder_files(const char* name, int i);
// 1 when search folder i holds a file of the "@" name, as search_folder_files finds them.
int search_folder_holds(const char* name, int i);
int open_real_path(stream* s, const char* path, const char* mode);
void stream_close(stream* s);

int stream_getc(stream* s);
char* stream_gets(stream* s, char* buffer, int size);
int stream_read(stream* s, void* buffer, uint32_t count);

int stream_putc(stream* s, int c);
int stream_puts(stream* s, const char* text);
int stream_write(stream* s, const void* data, uint32_t count);
int stream_printf(stream* s, const char* format, ...) __attribute__((format(printf, 2, 3)));
int stream_vprintf(stream* s, const char* format, va_list args);

int stream_seek(stream* s, uint32_t offset);
int stream_flush(stream* s);

// Renames a file; "@" names resolve into the first search folder. The target is replaced
// atomically, so a failed rename keeps it.
int rename_file(const char* from, const char* to);

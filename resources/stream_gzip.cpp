// Gzip members read through a stream: header parsing (RFC 1952) and raw inflate with a
// 16 KB input and 1 KB output buffer, and the whole member's check against its trailer. Deflate
// data that is corrupt or ends before its final block is told of once a file.
#include "resources/stream_gzip.h"

#include <cstdio>
#include <cstring>
#include <set>
#include <string>

#include "resources/console.h"
#include "resources/little_endian.h"
#include "resources/scram_stream.h"
#include "resources/stream.h"

// Files already told of: a track load opens some files twice, and each open of a bad file
// finds it bad again.
static std::set<std::string> reported_files;

void report_bad_gzip(const char* what, const char* file_name)
{
    if (!reported_files.insert(file_name).second)
        return;
    console_print_wrapped((std::string(what) + " in '" + file_name + "'").c_str());
}

// Gzip header flag bits.
const int gzip_header_crc = 0x02;
const int gzip_extra = 0x04;
const int gzip_name = 0x08;
const int gzip_comment = 0x10;
const int gzip_reserved = 0xE0;

static uint32_t read_compressed(stream* s, uint32_t count)
{
    uint32_t left = s->compressed_length - s->compressed_read;
    if (count > left)
        count = left;
    if (count == 0)
        return 0;
    uint32_t got = s->enciphered ? scram_read(s->scram, s->input, count)
                                 : (uint32_t)fread(s->input, 1, count, s->file);
    s->compressed_read += got;
    return got;
}

int begin_gzip_stream(stream* s)
{
    s->compressed_length = s->length_limit;
    s->compressed_read = 0;
    s->length_limit = unlimited_stream_length;
    s->ended = 0;
    s->gzip_failed = 0;
    memset(&s->inflater, 0, sizeof s->inflater);
    s->inflater.next_out = s->output;
    s->inflater.avail_out = sizeof s->output;
    s->output_cursor = s->output;

    uint32_t got = read_compressed(s, sizeof s->input);
    const unsigned char* in = s->input;
    uint32_t at = 0;
    auto next = [&]() { return at < got ? (int)in[at++] : -1; };
    if (next() != 0x1f || next() != 0x8b || next() != 8)
        return 0;
    // From here on the file is gzip: running out of bytes is a file cut short.
    int flags = next();
    if (flags < 0 || got - at < 6)
        return gzip_cut_short;
    if (flags & gzip_reserved)
        return 0;
    at += 6; // modification time, extra flags, operating system
    if (flags & gzip_extra) {
        int low = next();
        int high = next();
        if (high < 0 || got - at < (uint32_t)(low | high << 8))
            return gzip_cut_short;
        at += (uint32_t)(low | high << 8);
    }
    // The name and the comment may run on past the first block, as zcat reads them; the
    // header's last bytes may then start a block of their own.
    auto next_through = [&]() {
        if (at == got) {
            got = read_compressed(s, sizeof s->input);
            at = 0;
        }
        return next();
    };
    // Through the zero byte that ends the text; 0 when the file ends first.
    auto skip_text = [&]() {
        for (int c; (c = next_through()) != 0;)
            if (c < 0)
                return 0;
        return 1;
    };
    if ((flags & gzip_name) && !skip_text())
        return gzip_cut_short;
    if ((flags & gzip_comment) && !skip_text())
        return gzip_cut_short;
    if ((flags & gzip_header_crc) && (next_through() < 0 || next_through() < 0))
        return gzip_cut_short;
    s->inflater.next_in = s->input + at;
    s->inflater.avail_in = got - at;
    return inflateInit2(&s->inflater, -15) == Z_OK;
}

// Inflates until the output buffer is full or the data ends. Corrupt data, and input that
// runs out before the end of the deflate data, end the stream rather than stall it, with one
// log line: the reader gets what came before, which is not the whole file.
static void fill_output(stream* s)
{
    z_stream* z = &s->inflater;
    while (z->avail_out > 0 && !s->ended) {
        if (z->avail_in == 0) {
            z->next_in = s->input;
            z->avail_in = read_compressed(s, sizeof s->input);
        }
        uInt in_before = z->avail_in;
        uInt out_before = z->avail_out;
        int result = inflate(z, Z_NO_FLUSH);
        const char* failure = nullptr;
        if (result == Z_STREAM_END)
            s->ended = 1;
        else if (result != Z_OK && result != Z_BUF_ERROR)
            failure = "Corrupt gzip data";
        else if (z->avail_in == in_before && z->avail_out == out_before)
            failure = "Gzip data cut short";
        if (failure) {
            s->ended = 1;
            s->gzip_failed = 1;
            report_bad_gzip(failure, s->gzip_name);
        }
    }
}

uint32_t inflate_read(stream* s, unsigned char* buffer, uint32_t count)
{
    uint32_t delivered = 0;
    for (;;) {
        uint32_t available = (uint32_t)(s->inflater.next_out - s->output_cursor);
        if (count <= available) {
            memcpy(buffer + delivered, s->output_cursor, count);
            s->output_cursor += count;
            return delivered + count;
        }
        if (available > 0) {
            memcpy(buffer + delivered, s->output_cursor, available);
            s->output_cursor += available;
            delivered += available;
            count -= available;
        }
        if (s->ended)
            return delivered;
        if (s->inflater.avail_out == 0) {
            s->inflater.next_out = s->output;
            s->inflater.avail_out = sizeof s->output;
            s->output_cursor = s->output;
        }
        fill_output(s);
    }
}

// The 8 bytes after the deflate data: CRC-32 and length, little-endian; 0 when the file ends
// first.
static int read_trailer(stream* s, unsigned char trailer[8])
{
    uint32_t got = 0;
    while (got < 8) {
        if (s->inflater.avail_in == 0) {
            s->inflater.next_in = s->input;
            s->inflater.avail_in = read_compressed(s, sizeof s->input);
            if (s->inflater.avail_in == 0)
                return 0;
        }
        trailer[got++] = *s->inflater.next_in++;
        s->inflater.avail_in--;
    }
    return 1;
}

int gzip_data_whole(stream* s)
{
    // Straight into a block of its own: through the 1 KB output buffer inflate would be called
    // 16 times as often.
    unsigned char block[16384];
    uLong crc = crc32(0, nullptr, 0);
    uint64_t length = 0;
    while (!s->ended) {
        s->inflater.next_out = block;
        s->inflater.avail_out = sizeof block;
        fill_output(s);
        uInt made = uInt(s->inflater.next_out - block);
        crc = crc32(crc, block, made);
        length += made;
        if (length > gzip_inflated_limit) {
            char what[64];
            snprintf(what, sizeof what, "Gzip data too big (over %u MB inflated)",
                unsigned(gzip_inflated_limit >> 20));
            report_bad_gzip(what, s->gzip_name);
            return 0;
        }
    }
    if (s->gzip_failed)
        return 0;
    unsigned char trailer[8];
    const char* failure = nullptr;
    if (!read_trailer(s, trailer))
        failure = "Gzip data cut short";
    else if (load_u32_le(trailer) != uint32_t(crc))
        failure = "Gzip data fails its CRC-32 check";
    else if (load_u32_le(trailer + 4) != uint32_t(length))
        failure = "Gzip data fails its length check";
    if (failure)
        report_bad_gzip(failure, s->gzip_name);
    return !failure;
}

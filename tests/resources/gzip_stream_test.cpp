#include "resources/stream.h"

#include "support/data_folders_fixture.h"
#include "support/file_fixture.h"
#include "resources/console.h"
#include "resources/file_index.h"
#include "resources/stream_gzip.h"
#include "support/log_capture.h"
#include "tools/saf_writer.h"
#include "tools/scram_writer.h"

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <set>
#include <gtest/gtest.h>
#include <string>
#include <vector>
#include <zlib.h>

namespace {

std::string read_in_pieces(stream* s, uint32_t piece)
{
    std::string text;
    std::vector<char> buffer(piece);
    int got;
    while ((got = stream_read(s, buffer.data(), piece)) > 0)
        text.append(buffer.data(), (size_t)got);
    return text;
}

// A gzip file made by the system's gzip, which stores the file's name in the header.
std::string system_gzip(const std::string& path, const std::string& bytes)
{
    write_test_file(path, bytes);
    std::string command = "gzip -f -N '" + path + "'";
    EXPECT_EQ(system(command.c_str()), 0);
    return path + ".gz";
}

// window_bits -15 gives raw deflate data, 31 a gzip member.
std::string deflated(const std::string& bytes, int level, int window_bits)
{
    z_stream z = {};
    deflateInit2(&z, level, Z_DEFLATED, window_bits, 8, Z_DEFAULT_STRATEGY);
    std::string out(deflateBound(&z, bytes.size()), 0);
    z.next_in = (Bytef*)bytes.data();
    z.avail_in = (uInt)bytes.size();
    z.next_out = (Bytef*)out.data();
    z.avail_out = (uInt)out.size();
    deflate(&z, Z_FINISH);
    out.resize(z.total_out);
    deflateEnd(&z);
    return out;
}

std::string raw_deflate(const std::string& bytes) { return deflated(bytes, 9, -15); }

// What a member's deflate data is followed by: the CRC-32 and the length of the bytes,
// little-endian.
std::string gzip_trailer(const std::string& bytes)
{
    uint32_t crc = uint32_t(crc32(0, (const Bytef*)bytes.data(), (uInt)bytes.size()));
    uint32_t length = uint32_t(bytes.size());
    std::string trailer;
    for (uint32_t v : {crc, length})
        for (int k = 0; k < 4; k++)
            trailer.push_back(char(v >> (8 * k)));
    return trailer;
}

TEST(gzip_stream_test, system_gzip_files_read_byte_exact_in_any_piece_size)
{
    test_folders folders = use_test_folders();
    std::string bytes = test_bytes(300000);
    std::string gz = system_gzip(folders.data + "big.txt", bytes);
    for (uint32_t piece : {1u, 7u, 1024u, 5000u, 65536u, 400000u}) {
        stream* s = stream_open((folders.data + "big.txt").c_str(), "rb");
        ASSERT_NE(s, nullptr);
        EXPECT_EQ(s->gzip, 1);
        EXPECT_EQ(read_in_pieces(s, piece), bytes) << piece;
        EXPECT_EQ(s->position, bytes.size());
        stream_close(s);
    }
    stream* s = stream_open("@big.txt", "rb");
    ASSERT_NE(s, nullptr);
    std::string by_bytes;
    for (int c; (c = stream_getc(s)) >= 0;)
        by_bytes.push_back((char)c);
    EXPECT_EQ(by_bytes, bytes);
    EXPECT_EQ(stream_seek(s, 0), 0);
    stream_close(s);
}

TEST(gzip_stream_test, a_gzip_file_in_a_search_folder_beats_an_archive_member_and_members_inflate)
{
    test_folders folders = use_test_folders();
    system_gzip(folders.user + "x", "from the user's x.gz\n");
    std::string member = "archive member";
    std::string gz = read_test_file(system_gzip(folders.data + "z", test_bytes(40000, 4)));
    remove((folders.data + "z.gz").c_str());
    saf_member list[] = {
        {"x", member.data(), member.size()}, {"z.gz", gz.data(), gz.size()}, {"next", "after", 5}};
    ASSERT_EQ(write_saf_archive((folders.data + "a.saf").c_str(), list, 3), 1);
    reset_file_index();
    stream* s = stream_open("@x", "rb");
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(read_in_pieces(s, 64), "from the user's x.gz\n");
    stream_close(s);
    // A gzip member inside an archive inflates from its own bytes only.
    s = stream_open("@z", "rb");
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(read_in_pieces(s, 3000), test_bytes(40000, 4));
    stream_close(s);
}

// Incompressible bytes.
std::string noise_bytes(size_t n)
{
    std::string bytes(n, 0);
    uint32_t x = 2463534242u;
    for (char& c : bytes) {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        c = (char)x;
    }
    return bytes;
}

// A file cut short or corrupt anywhere, or whose data does not match its trailer's CRC-32 or
// length, is refused at the open, as a cut header is, whatever its size, and told of once however
// often it is opened: on screen and in the log.
TEST(gzip_stream_test, files_cut_short_corrupt_or_unlike_their_trailer_are_refused_once)
{
    test_folders folders = use_test_folders();
    std::string bytes = test_bytes(200000, 3);
    std::string whole = read_test_file(system_gzip(folders.data + "whole", bytes));
    std::string small = test_bytes(50000, 5);
    std::string small_whole = read_test_file(system_gzip(folders.data + "small", small));
    size_t header = std::string("\x1f\x8b\x08\x08xxxxxx").size() + strlen("small") + 1;
    // Stored blocks: a byte changed in them still inflates, into other bytes.
    std::string stored = deflated(small, 0, 31);
    std::string big = deflated(noise_bytes(2500000), 1, 31);
    // Changed: the reserved block type 3, a byte of stored data, the trailer's CRC and length.
    std::string bad_block = small_whole, changed = stored, wrong_crc = small_whole,
                wrong_length = small_whole, garbled = whole;
    bad_block[header] |= 0x06;
    changed[stored.size() / 2] ^= 0x55;
    wrong_crc[small_whole.size() - 8] ^= 0x01;
    wrong_length[small_whole.size() - 4] ^= 0x01;
    for (size_t i = whole.size() / 3; i < whole.size() / 3 + 64; i++)
        garbled[i] = (char)~garbled[i];
    struct Case {
        const char* name;
        std::string file;
        const char* line;         // what the log and the screen say, null for nothing
        const std::string* holds; // what a whole file reads as
    } cases[] = {
        {"whole", whole, nullptr, &bytes},
        {"stored", stored, nullptr, &small},
        {"cut", whole.substr(0, whole.size() / 2), "Gzip data cut short", nullptr},
        {"cut_in_header", whole.substr(0, 12), "Gzip header cut short", nullptr},
        {"header_only", small_whole.substr(0, header), "Gzip data cut short", nullptr},
        {"half", small_whole.substr(0, header + (small_whole.size() - header) / 2),
            "Gzip data cut short", nullptr},
        {"cut_at_the_trailer", small_whole.substr(0, small_whole.size() - 8), "Gzip data cut short",
            nullptr},
        {"cut_in_the_trailer", small_whole.substr(0, small_whole.size() - 3), "Gzip data cut short",
            nullptr},
        {"bad_block_type", bad_block, "Corrupt gzip data", nullptr},
        {"a_byte_changed", changed, "Gzip data fails its CRC-32 check", nullptr},
        {"wrong_crc", wrong_crc, "Gzip data fails its CRC-32 check", nullptr},
        {"wrong_length", wrong_length, "Gzip data fails its length check", nullptr},
        // Past what the open used to check whole.
        {"big_cut", big.substr(0, big.size() * 3 / 5), "Gzip data cut short", nullptr},
        // Garbage may decode or not: either way it is refused.
        {"garbled", garbled, "?", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string path = folders.data + c.name + ".gz";
        write_test_file(path, c.file);
        begin_log_capture();
        int first_line = console_ring.next_line;
        bool some_line = c.line && std::string(c.line) == "?";
        for (int open = 0; open < 2; open++) {
            stream* s = stream_open((folders.data + c.name).c_str(), "rb");
            EXPECT_EQ(s != nullptr, c.line == nullptr);
            if (s && c.holds) {
                EXPECT_EQ(read_in_pieces(s, 4096), *c.holds);
            }
            stream_close(s);
        }
        std::string log = without_log_header(captured_log());
        end_log_capture();
        EXPECT_EQ(console_ring.next_line, first_line + (c.line ? 1 : 0));
        if (some_line || !c.line) {
            EXPECT_EQ(log.empty(), !c.line);
            continue;
        }
        std::string told = std::string(c.line) + " in '" + path + "'";
        EXPECT_EQ(log, told + "\n");
        EXPECT_EQ(console_ring.lines[first_line], told.substr(0, console_line_size - 1));
    }
}

// A member that inflates past the limit is refused as too big, without inflating it all: one
// that is small compressed, and one just over the 1 MB that the open once checked whole.
TEST(gzip_stream_test, a_file_that_inflates_past_the_limit_is_refused_as_too_big)
{
    test_folders folders = use_test_folders();
    std::string zeros(gzip_inflated_limit + 1, '\0');
    struct Case {
        const char* name;
        std::string plain;
    } cases[] = {
        {"zeros", zeros},
        {"noise_then_zeros", noise_bytes(1100000) + zeros},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string file = deflated(c.plain, 1, 31);
        EXPECT_EQ(file.size() > size_t(1) << 20, c.plain.size() > zeros.size());
        std::string path = folders.data + c.name + ".gz";
        write_test_file(path, file);
        begin_log_capture();
        for (int open = 0; open < 2; open++)
            EXPECT_EQ(stream_open((folders.data + c.name).c_str(), "rb"), nullptr);
        std::string log = without_log_header(captured_log());
        end_log_capture();
        EXPECT_EQ(log, "Gzip data too big (over 64 MB inflated) in '" + path + "'\n");
    }
    // Up to the limit it reads.
    write_test_file(folders.data + "at_limit.gz", deflated(zeros.substr(1), 1, 31));
    stream* s = stream_open((folders.data + "at_limit").c_str(), "rb");
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(read_in_pieces(s, 1 << 20).size(), size_t(gzip_inflated_limit));
    stream_close(s);
}

// The search goes on past a copy that is refused: the next folder's intact copy is read, the
// refused copy cut or with a byte changed, plain gzip or enciphered.
TEST(gzip_stream_test, a_refused_copy_gives_way_to_the_next_folders_intact_one)
{
    std::string bytes = test_bytes(60000, 7);
    std::string stored = deflated(bytes, 0, 31);
    std::string changed = stored;
    changed[stored.size() / 2] ^= 0x55;
    for (bool enciphered : {false, true})
        for (bool cut_short : {false, true}) {
            SCOPED_TRACE(std::string(enciphered ? "enciphered" : "plain") +
                (cut_short ? " cut" : " changed"));
            test_folders folders = use_test_folders();
            std::string whole = read_test_file(system_gzip(folders.data + "made", bytes));
            std::string cut = cut_short ? whole.substr(0, whole.size() / 2) : changed;
            std::string suffix = ".gz";
            if (enciphered) {
                cut = encipher_scram(cut.data(), cut.size());
                suffix += ".scram";
            }
            write_test_file(folders.user + "tracks/t/statues" + suffix, cut);
            write_test_file(folders.data + "tracks/t/statues", bytes);
            reset_file_index();
            for (int open = 0; open < 2; open++) {
                stream* s = stream_open("@tracks/t/statues", "rb");
                ASSERT_NE(s, nullptr);
                EXPECT_EQ(read_in_pieces(s, 1000), bytes);
                stream_close(s);
            }
        }
}

// A file that ends anywhere inside its header, the stored name and comment included, is refused
// with one line naming it; one too short to be gzip at all is refused without a word. Loose files
// and archive members alike.
TEST(gzip_stream_test, a_header_cut_short_is_refused_with_its_message)
{
    const std::string fixed("\x1f\x8b\x08?\0\0\0\0\0\x03", 10);
    // As gzip -N writes it (a stored name only), and with every field.
    const std::string headers[] = {
        std::string(fixed).replace(3, 1, "\x08") + std::string("stored.txt\0", 11),
        std::string(fixed).replace(3, 1, "\x1e") + std::string("\x02\0xy", 4) +
            std::string("stored.txt\0", 11) + std::string("a comment\0", 10) + "hc",
    };
    // Every candidate the open tries is cut short, and each says so the first time.
    std::set<std::string> told;
    auto refused = [&told](const std::string& name, bool logged, std::vector<std::string> named) {
        begin_log_capture();
        stream* s = stream_open(name.c_str(), "rb");
        std::string log = without_log_header(captured_log());
        end_log_capture();
        EXPECT_EQ(s, nullptr) << name;
        stream_close(s);
        std::string lines;
        for (const std::string& file : named)
            if (logged && told.insert(file).second)
                lines += "Gzip header cut short in '" + file + "'\n";
        EXPECT_EQ(log, lines) << name;
    };
    for (const std::string& header : headers) {
        test_folders folders = use_test_folders();
        std::string whole = header + raw_deflate("payload") + gzip_trailer("payload");
        std::vector<std::string> members;
        for (size_t cut = 0; cut < header.size(); cut++)
            members.push_back("cut" + std::to_string(cut) + ".gz");
        std::vector<saf_member> list;
        for (size_t cut = 0; cut < header.size(); cut++)
            list.push_back({members[cut].c_str(), whole.data(), cut});
        ASSERT_EQ(
            write_saf_archive((folders.data + "cuts.saf").c_str(), list.data(), (int)list.size()),
            1);
        reset_file_index();
        for (size_t cut = 0; cut < header.size(); cut++) {
            SCOPED_TRACE(
                std::to_string(header.size()) + " byte header cut at " + std::to_string(cut));
            std::string stem = "cut" + std::to_string(cut);
            std::string path = folders.user + stem;
            bool gzip = cut >= 3; // the magic and the method are there
            write_test_file(path + ".gz", whole.substr(0, cut));
            std::string member = folders.data + "cuts.saf:" + members[cut];
            refused(path, gzip, {path + ".gz"});
            refused("@" + stem, gzip, {path + ".gz", member});
            std::filesystem::remove(path + ".gz");
            refused("@" + stem, gzip, {member});
        }
        write_test_file(folders.user + "whole.gz", whole);
        stream* s = stream_open((folders.user + "whole").c_str(), "rb");
        ASSERT_NE(s, nullptr);
        EXPECT_EQ(read_in_pieces(s, 64), "payload");
        stream_close(s);
    }
}

TEST(gzip_stream_test, only_the_first_member_of_a_concatenation_is_read)
{
    test_folders folders = use_test_folders();
    std::string one = read_test_file(system_gzip(folders.data + "one", "first member\n"));
    std::string two = read_test_file(system_gzip(folders.data + "two", "second member\n"));
    write_test_file(folders.data + "both.gz", one + two);
    stream* s = stream_open("@both", "rb");
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(read_in_pieces(s, 100), "first member\n");
    stream_close(s);
}

TEST(gzip_stream_test, header_fields_are_skipped_and_bad_headers_refused)
{
    test_folders folders = use_test_folders();
    std::string payload = raw_deflate("payload") + gzip_trailer("payload");
    std::string base("\x1f\x8b\x08", 3);
    std::string times("\0\0\0\0\0\x03", 6);
    struct Case {
        const char* name;
        std::string header;
        bool opens;
    } cases[] = {
        {"plain", base + '\0' + times, true},
        {"extra", base + '\x04' + times + std::string("\x03\0abc", 5), true},
        {"named", base + '\x08' + times + std::string("name.txt\0", 9), true},
        {"all", base + '\x1e' + times + std::string("\x01\0x", 3) + std::string("n\0c\0", 4) + "hc",
            true},
        {"reserved", base + '\x20' + times, false},
        {"method", std::string("\x1f\x8b\x07\0", 4) + times, false},
        {"magic", std::string("\x1f\x8c\x08\0", 4) + times, false},
        {"short_extra", base + '\x04' + times + std::string("\xff\0ab", 4), false},
        // Past the first 16 KB block of the file, as zcat reads them.
        {"long_name", base + '\x08' + times + std::string(20000, 'n') + '\0', true},
        {"long_comment",
            base + '\x1e' + times + std::string("\x01\0x", 3) + "n" + '\0' +
                std::string(16384, 'c') + '\0' + "hc",
            true},
    };
    for (const Case& c : cases) {
        std::string path = folders.data + c.name;
        write_test_file(path + ".gz", c.header + payload);
        stream* s = stream_open(path.c_str(), "rb");
        EXPECT_EQ(s != nullptr, c.opens) << c.name;
        if (s) {
            EXPECT_TRUE(read_in_pieces(s, 64) == "payload") << c.name;
            stream_close(s);
        }
    }
}

} // namespace

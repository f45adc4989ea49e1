/*
 * Checks reading of enciphered data, from the single AES block up to whole files. The block cipher
 * is tested on a known vector, the scram_stream reader directly over a FILE, and then stream_open,
 * which finds the enciphered variant of a name as a loose file, gzipped or inside an archive. The
 * inputs come from the scram and saf writers, so writer and reader must agree on header, padding
 * and key. Tests that change ZR_DATA_KEY or scram_key_warned put them back, because both are
 * shared by the whole process.
 */
#include "resources/scram_stream.h"

#include "resources/aes.h"
#include "resources/file_index.h"
#include "resources/stream.h"
#include "support/data_folders_fixture.h"
#include "support/log_capture.h"
#include "tools/saf_writer.h"
#include "tools/scram_writer.h"

#include <cstdlib>
#include <cstring>
#include <gtest/gtest.h>
#include <string>
#include <vector>
#include <zlib.h>

namespace {

// Decodes two digits at a time. Testing hex[i] first keeps the look at hex[i + 1] inside the
// string, and an odd last digit is dropped.
std::vector<unsigned char> from_hex(const char* hex)
{
    std::vector<unsigned char> bytes;
    for (size_t i = 0; hex[i] && hex[i + 1]; i += 2)
        bytes.push_back((unsigned char)strtoul(std::string(hex + i, 2).c_str(), nullptr, 16));
    return bytes;
}

TEST(aes_test, decrypts_the_aes_256_example_vector)
{
    std::vector<unsigned char> key =
        from_hex("000102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f");
    std::vector<unsigned char> block = from_hex("8ea2b7ca516745bfeafc49904b496089");
    aes_context context;
    aes_init(&context, key.data());
    // The block is decrypted in place, so the ciphertext has to be built again below for the
    // second round.
    aes_decrypt_block(&context, block.data());
    EXPECT_EQ(block, from_hex("00112233445566778899aabbccddeeff"));
    // The working key is restored from the schedule for every block.
    std::vector<unsigned char> again = from_hex("8ea2b7ca516745bfeafc49904b496089");
    aes_decrypt_block(&context, again.data());
    EXPECT_EQ(again, block);
    aes_clear(&context);
    // aes_clear has to wipe the whole context, compared byte by byte, so that no part of the key
    // schedule stays in memory.
    aes_context zero = {};
    EXPECT_EQ(memcmp(&context, &zero, sizeof context), 0);
}

// The name is appended to folders.data without a separator. EXPECT is used because ASSERT needs a
// function returning void, so the caller goes on even after a failed write.
std::string scram_path(const test_folders& folders, const char* name, const std::string& plain)
{
    std::string path = folders.data + name;
    EXPECT_EQ(write_scram_file(path.c_str(), plain.data(), plain.size()), 1);
    return path;
}

TEST(scram_stream_test, a_short_plaintext_reads_the_same_in_any_request_pattern)
{
    test_folders folders = use_test_folders();
    std::string plain = "twenty bytes of text";
    ASSERT_EQ(plain.size(), 20u);
    std::string path = scram_path(folders, "t.scram", plain);
    // A 64-byte header, then the text padded to whole 16-byte blocks: 20 bytes take two blocks, 32
    // bytes.
    EXPECT_EQ(read_test_file(path).size(), 64u + 32u);
    // Requests may ask for more than is left: {5, 27} gets 5 and then 15 bytes, while {3, 16, 1}
    // crosses the block edge at 16 in its second read.
    std::vector<std::vector<uint32_t>> patterns = {
        {32}, std::vector<uint32_t>(20, 1), {5, 27}, {16, 4}, {3, 16, 1}};
    for (const auto& pattern : patterns) {
        FILE* file = fopen(path.c_str(), "rb");
        scram_stream* reader = open_scram_stream(file);
        ASSERT_NE(reader, nullptr);
        std::string got;
        for (uint32_t count : pattern) {
            std::vector<char> buffer(count);
            uint32_t n = scram_read(reader, buffer.data(), count);
            got.append(buffer.data(), n);
        }
        EXPECT_EQ(got, plain);
        char more[8];
        // Once the text is used up a read gives 0, so the 12 bytes of padding must not be
        // delivered.
        EXPECT_EQ(scram_read(reader, more, sizeof more), 0u);
        scram_free(reader);
        fclose(file);
    }
}

TEST(scram_stream_test, a_read_from_mid_block_delivers_rest_whole_blocks_and_tail)
{
    test_folders folders = use_test_folders();
    std::string plain = test_bytes(100, 5);
    std::string path = scram_path(folders, "m.scram", plain);
    FILE* file = fopen(path.c_str(), "rb");
    scram_stream* reader = open_scram_stream(file);
    ASSERT_NE(reader, nullptr);
    char buffer[200];
    ASSERT_EQ(scram_read(reader, buffer, 5), 5u);
    // Starting at 5, the 40 bytes are the 11 left of the first block, one whole block of 16 and 13
    // from the third.
    ASSERT_EQ(scram_read(reader, buffer + 5, 40), 40u);
    // From 45 come the 3 left of the third block, three whole blocks of 16 and a tail of 4: 55 of
    // the 100 asked for.
    ASSERT_EQ(scram_read(reader, buffer + 45, 100), 55u);
    EXPECT_EQ(std::string(buffer, 100), plain);
    scram_free(reader);
    fclose(file);
}

TEST(scram_stream_test, short_headers_complain_and_wrong_keys_fail_silently)
{
    test_folders folders = use_test_folders();
    std::string path = scram_path(folders, "k.scram", "secret plaintext");
    std::string whole = read_test_file(path);
    // One byte short of the 64-byte header.
    write_test_file(folders.data + "short.scram", whole.substr(0, 63));
    testing::internal::CaptureStderr();
    EXPECT_EQ(stream_open((folders.data + "short").c_str(), "rb"), nullptr);
    EXPECT_NE(testing::internal::GetCapturedStderr().find("fread error"), std::string::npos);

    setenv("ZR_DATA_KEY", "00112233", 1);
    testing::internal::CaptureStderr();
    EXPECT_EQ(stream_open((folders.data + "k").c_str(), "rb"), nullptr);
    // A wrong key gives the same null result as a cut header, but prints nothing to stderr.
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    // Data enciphered under the same setting reads back.
    scram_path(folders, "other.scram", "under another key");
    stream* s = stream_open((folders.data + "other").c_str(), "rb");
    ASSERT_NE(s, nullptr);
    char buffer[64];
    EXPECT_EQ(stream_read(s, buffer, sizeof buffer), 17);
    stream_close(s);
    unsetenv("ZR_DATA_KEY");
    // With the setting gone the same file no longer opens: the key in use must follow the
    // environment, not stay as it was at an earlier open.
    EXPECT_EQ(stream_open((folders.data + "other").c_str(), "rb"), nullptr);
}

TEST(scram_stream_test, a_malformed_key_setting_falls_back_to_the_built_in_key_with_one_line)
{
    test_folders folders = use_test_folders();
    scram_path(folders, "d.scram", "default key");
    // The flag is cleared so that the warning is due again whichever tests ran earlier, and
    // restored afterwards.
    int warned_before = scram_key_warned;
    scram_key_warned = 0;
    begin_log_capture();
    setenv("ZR_DATA_KEY", "not hex at all", 1);
    // Both opens must succeed under the bad setting, and the second must add no further warning.
    for (int open = 0; open < 2; open++) {
        stream* s = stream_open((folders.data + "d").c_str(), "rb");
        EXPECT_NE(s, nullptr) << open;
        if (s)
            stream_close(s);
    }
    unsetenv("ZR_DATA_KEY");
    std::string log = captured_log();
    end_log_capture();
    scram_key_warned = warned_before;
    size_t first = log.find("ZR_DATA_KEY");
    EXPECT_NE(first, std::string::npos);
    EXPECT_EQ(log.find("ZR_DATA_KEY", first + 1), std::string::npos) << log;
    // The message names the variable but must not show its value, which may be a mistyped key.
    EXPECT_EQ(log.find("not hex"), std::string::npos);
}

TEST(scram_stream_test, enciphered_gzip_and_archive_members_read_through_the_stream)
{
    test_folders folders = use_test_folders();
    std::string plain = test_bytes(50000, 9);
    std::string gz_path = folders.data + "g";
    write_test_file(gz_path, plain);
    // gzip replaces g by g.gz, so no plain copy is left beside it.
    ASSERT_EQ(system(("gzip -f '" + gz_path + "'").c_str()), 0);
    std::string gz = read_test_file(gz_path + ".gz");
    std::string enciphered_gz = encipher_scram(gz.data(), gz.size());
    std::string enciphered = encipher_scram(plain.data(), plain.size());
    write_test_file(folders.data + "tracks/t/terrain.hf.gz.scram", enciphered_gz);
    // The member behind m.scram catches a reader that runs past the end of its own member.
    std::vector<saf_member> members = {
        {"m.scram", enciphered.data(), enciphered.size()}, {"after", "next member", 11}};
    ASSERT_EQ(write_saf_archive((folders.data + "pack.saf").c_str(), members.data(), 2), 1);
    reset_file_index();
    for (const char* name : {"@tracks/t/terrain.hf", "@m"}) {
        stream* s = stream_open(name, "rb");
        ASSERT_NE(s, nullptr) << name;
        EXPECT_EQ(s->enciphered, 1);
        EXPECT_EQ(stream_seek(s, 0), 0);
        std::string got;
        // 3000 = 187 * 16 + 8 is no multiple of the block size, so reads of the enciphered member
        // end inside a block.
        char buffer[3000];
        int n;
        while ((n = stream_read(s, buffer, sizeof buffer)) > 0)
            got.append(buffer, (size_t)n);
        EXPECT_EQ(got, plain) << name;
        stream_close(s);
    }
}

TEST(scram_stream_test, variants_at_one_place_go_plain_gzip_enciphered_then_both)
{
    test_folders folders = use_test_folders();
    std::string gz_path = folders.data + "v";
    write_test_file(gz_path, "gzip");
    // gzip removes v itself, which is why the plain variant is written last.
    ASSERT_EQ(system(("gzip -f '" + gz_path + "'").c_str()), 0);
    std::string gz = read_test_file(gz_path + ".gz");
    write_test_file(folders.data + "v.scram", encipher_scram("scram", 5));
    write_test_file(folders.data + "v.gz.scram", encipher_scram(gz.data(), gz.size()));
    write_test_file(folders.data + "v", "plain");
    // Each step after the first removes the variant that won before, so the next in order shows.
    // Once v.scram is gone, "gzip" comes back from v.gz.scram, which holds the same gzip data
    // enciphered. With none left the open fails and the text stays empty.
    struct Step {
        const char* remove;
        const char* expected;
    } steps[] = {{nullptr, "plain"}, {"v", "gzip"}, {"v.gz", "scram"}, {"v.scram", "gzip"},
        {"v.gz.scram", ""}};
    for (const Step& step : steps) {
        if (step.remove)
            remove((folders.data + step.remove).c_str());
        reset_file_index();
        stream* s = stream_open("@v", "rb");
        std::string got;
        if (s) {
            char buffer[16];
            int n = stream_read(s, buffer, sizeof buffer);
            // A negative n would turn into a huge size_t, so a failed read counts as empty text.
            got.assign(buffer, (size_t)(n > 0 ? n : 0));
            stream_close(s);
        }
        EXPECT_EQ(got, step.expected);
    }
}

} // namespace

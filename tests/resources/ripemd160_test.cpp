/*
 * Exercises an incremental 160-bit hash through its init, update, final sequence, and the
 * comparison of a finished digest with hex text. One table of texts and expected digests drives
 * both the single-update run and the runs cut into uneven pieces, so a buffering error shows up as
 * a digest that depends on the cuts. The remaining tests look at the state's counters and at which
 * hex strings the comparison accepts.
 */
#include "resources/ripemd160.h"

#include <cstring>
#include <gtest/gtest.h>
#include <string>

namespace {

// Reads exactly 20 bytes, high nibble first, so 0x9c gives "9c". The lowercase digits matter
// because callers compare the result with the table as strings.
std::string hex_of(const unsigned char* digest)
{
    static const char digits[] = "0123456789abcdef";
    std::string hex;
    for (int i = 0; i < 20; i++) {
        hex.push_back(digits[digest[i] >> 4]);
        hex.push_back(digits[digest[i] & 15]);
    }
    return hex;
}

// Feeds the text in pieces of the given sizes, cycling through them, with empty feeds between.
std::string digest_in_pieces(const std::string& text, const int* sizes, int size_count)
{
    ripemd160_state state;
    ripemd160_init(&state);
    size_t at = 0;
    // Empty text skips the loop and goes straight from init to final. At least one size must be
    // nonzero, or the position never advances.
    for (int i = 0; at < text.size(); i++) {
        size_t piece = size_t(sizes[i % size_count]);
        // The last piece is cut to what remains: 128 bytes with sizes 63 and 129 are fed as 63 and
        // 65.
        if (piece > text.size() - at)
            piece = text.size() - at;
        ripemd160_update(&state, text.data() + at, int(piece));
        // An empty feed must leave the state alone, otherwise the digest would differ from the
        // one-piece result.
        ripemd160_update(&state, text.data(), 0);
        at += piece;
    }
    ripemd160_final(&state);
    return hex_of(state.digest);
}

struct vector_case {
    std::string text;
    const char* digest;
};

// The test values published with the algorithm, then boundary lengths around the padding
// (55 bytes fit one block, 56 need a second; 64 and 65 straddle a block).
const vector_case vectors[] = {
    {"", "9c1185a5c5e9fc54612808977ee8f548b2258d31"},
    {"a", "0bdc9d2d256b3ee9daae347be6f4dc835a467ffe"},
    {"abc", "8eb208f7e05d987a9b044a8e98c6b087f15a0bfc"},
    {"message digest", "5d0689ef49d2fae572b881b123a85ffa21595f36"},
    {"abcdefghijklmnopqrstuvwxyz", "f71c27109c692c1b56bbdceb5b9d2865b3708dbc"},
    {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
        "12a053384a9c0c88e405a06c27dcf49ada62eb2b"},
    {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789",
        "b0e20b6e3116640286ed3a87a5713079b21f5189"},
    {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
        "9b752e45573d4b39f4dbd3323cab82bf63326bfb"},
    {std::string(1000000, 'a'), "52783243c1697bdbe16d37f97f68f08325dc1528"},
    {std::string(55, 'x'), "c35538a4ab9792cab98479aa3ae2cc435c699b64"},
    {std::string(63, 'x'), "9a195cb1828886c55c6dfe9e042399833dfbcd00"},
    {std::string(64, 'x'), "bab3f04cc25d952a882718636600f5b22307ac41"},
    {std::string(65, 'x'), "8421cbafb84e777fbd88c89863cee557103515d5"},
    {std::string(119, 'x'), "96e1ae9b6b79fa79e7eb3097e35b64399176d7e0"},
    {std::string(120, 'x'), "78dbb5007c86a1da8bdeb77419000efbdf277e9c"},
    {std::string(128, 'x'), "cd3b1f43f0c17230521fc14608a2d15240ee9e66"},
};

TEST(ripemd160_test, published_values_in_one_piece)
{
    for (const vector_case& v : vectors) {
        ripemd160_state state;
        ripemd160_init(&state);
        ripemd160_update(&state, v.text.data(), int(v.text.size()));
        ripemd160_final(&state);
        EXPECT_EQ(hex_of(state.digest), v.digest) << v.text.size() << " bytes";
    }
}

TEST(ripemd160_test, published_values_in_odd_sized_pieces)
{
    const int ones[] = {1};
    // The first four sizes total 24 bytes, so the 61-byte piece starts inside a block and crosses
    // its end at 64.
    const int odd[] = {3, 7, 13, 1, 61, 65, 127};
    // 63 leaves one byte free in the block; 129 fills it and adds exactly two whole blocks, ending
    // at 192.
    const int large[] = {63, 129, 1001};
    for (const vector_case& v : vectors) {
        EXPECT_EQ(digest_in_pieces(v.text, ones, 1), v.digest) << v.text.size() << " bytes";
        EXPECT_EQ(digest_in_pieces(v.text, odd, 7), v.digest) << v.text.size() << " bytes";
        EXPECT_EQ(digest_in_pieces(v.text, large, 3), v.digest) << v.text.size() << " bytes";
    }
}

TEST(ripemd160_test, counts_bytes_fed)
{
    ripemd160_state state;
    ripemd160_init(&state);
    std::string text(200, 'q');
    ripemd160_update(&state, text.data(), 150);
    // The first feed leaves 150 - 128 = 22 bytes pending, so these 50 complete a block and leave
    // 8.
    ripemd160_update(&state, text.data(), 50);
    ripemd160_update(&state, text.data(), -3); // ignored
    EXPECT_EQ(state.count_low, 200u);
    EXPECT_EQ(state.count_high, 0u);
    EXPECT_EQ(state.fill, 200 % 64);
}

TEST(digest_matches_hex_test, either_case_and_only_the_exact_digest)
{
    ripemd160_state state;
    ripemd160_init(&state);
    ripemd160_update(&state, "abc", 3);
    ripemd160_final(&state);
    const std::string lower = "8eb208f7e05d987a9b044a8e98c6b087f15a0bfc";
    std::string upper = lower;
    for (char& c : upper)
        c = char(toupper(c));
    EXPECT_EQ(digest_matches_hex(lower.c_str(), state.digest), 1);
    EXPECT_EQ(digest_matches_hex(upper.c_str(), state.digest), 1);
    std::string mixed = lower;
    // Uppercases only the high digit of each byte, so the final "fc" becomes "Fc" and mixes cases
    // within one byte.
    for (size_t i = 0; i < mixed.size(); i += 2)
        mixed[i] = char(toupper(mixed[i]));
    EXPECT_EQ(digest_matches_hex(mixed.c_str(), state.digest), 1);

    for (size_t i = 0; i < 40; i++) {
        std::string changed = lower;
        // The replacement always differs from the original digit, so each of the 40 positions must
        // be compared for this to pass.
        changed[i] = changed[i] == '0' ? '1' : '0';
        EXPECT_EQ(digest_matches_hex(changed.c_str(), state.digest), 0) << "digit " << i;
    }
    // The first four are too short, 38 being a whole number of bytes. The other four have the full
    // 40 characters, so they must be refused for their content, not their length.
    const std::string refused[] = {
        "",
        lower.substr(0, 39),
        lower.substr(0, 38),
        lower.substr(0, 20),
        "8eb208f7e05d987a9b044a8e98c6b087f15a0bfg",
        " 8eb208f7e05d987a9b044a8e98c6b087f15a0bf",
        "0x8eb208f7e05d987a9b044a8e98c6b087f15a0b",
        "8eb208f7e05d987a9b044a8e98c6b087f15a0b-c",
    };
    for (const std::string& text : refused)
        EXPECT_EQ(digest_matches_hex(text.c_str(), state.digest), 0) << "'" << text << "'";
    EXPECT_EQ(digest_matches_hex(nullptr, state.digest), 0);
}

} // namespace

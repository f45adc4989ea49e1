// PPM, PGM and "Q6"/"Q7" readers: both Netpbm forms with comments, maxval scaling and refusals,
// delta decoding and its prediction, and round trips through the data tool's encoder.
#include "resources/image.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "resources/stream.h"
#include "resources/stream_scanf.h"
#include "support/file_fixture.h"
#include "support/scratch_folder.h"
#include "tools/write_images.h"

namespace {

// What one read returned. The sides start at -7, a value no reader reports, so a test can tell
// that a failed read left them alone.
struct image_result {
    int ok = 0;
    std::vector<unsigned char> pixels; // the whole block the reader handed out
    int width = -7;
    int height = -7;
};

// Picks the reader and, for delta images, the channel count asked for; the file's own magic may
// say otherwise.
enum class reader { ppm, pgm, delta3, delta4 };

// Reads bytes written to a file the way the game does: the caller reads the magic for PPM and
// delta images, the PGM reader reads its own.
image_result read_bytes(const std::string& bytes, reader kind)
{
    scratch_folder folder;
    std::string path = folder.file("image");
    write_whole_file(path, bytes);
    stream* in = stream_open(path.c_str(), "rb");
    image_result result;
    if (!in) {
        ADD_FAILURE() << "stream did not open";
        return result;
    }
    unsigned char* block = nullptr;
    char magic[16] = "";
    // At most 15 characters plus the terminator fill the 16 bytes exactly. Input without a word
    // leaves the empty string set above.
    if (kind != reader::pgm)
        stream_scanf(in, "%15s", magic);
    switch (kind) {
    case reader::ppm:
        result.ok = read_ppm(magic, in, &block, &result.width, &result.height);
        break;
    case reader::pgm:
        result.ok = read_pgm(in, &block, &result.width, &result.height);
        break;
    case reader::delta3:
        result.ok = read_delta_image(magic, in, 3, &block, &result.width, &result.height);
        break;
    case reader::delta4:
        result.ok = read_delta_image(magic, in, 4, &block, &result.width, &result.height);
        break;
    }
    stream_close(in);
    if (result.ok) {
        // The reader reports no block size, so it follows from the sides. A PGM is level 0 alone
        // at one byte per pixel; the others carry the whole chain. A 2x1 PPM gives (2 + 1) * 3 = 9
        // bytes.
        size_t size = kind == reader::pgm
            ? (size_t)result.width * result.height
            : mip_chain_pixels(result.width, result.height) * (kind == reader::delta4 ? 4 : 3);
        result.pixels.assign(block, block + size);
        // A successful read hands the block to the caller, who must free it once the bytes are
        // copied.
        free(block);
    }
    return result;
}

// The expected chain for a level 0 given in full.
std::vector<unsigned char> chain_of(
    std::vector<unsigned char> level0, int width, int height, int channels)
{
    // Makes room for the smaller levels behind level 0 before they are built in place: a 2x2 RGB
    // image grows from 12 to 15 bytes. The input must hold exactly level 0, or the levels would
    // start at the wrong offset.
    level0.resize(mip_chain_pixels(width, height) * channels);
    build_mip_chain(level0.data(), width, height, channels, 0);
    return level0;
}

const std::vector<unsigned char> two_by_two = {255, 0, 0, 0, 255, 0, 0, 0, 255, 10, 20, 30};

} // namespace

TEST(PpmFile, BinaryAndPlainFormsWithCommentsReadAlike)
{
    // Built from a range because the samples contain zero bytes, at which a C string would end.
    std::string raw(two_by_two.begin(), two_by_two.end());
    const char* plain_samples = "255 0 0 0 255 0\n0 0 255 10 20 30\n";
    // Comments may follow the magic, a side or a plain sample, and may be empty. In the binary
    // form the samples start right after the newline that ends the maxval.
    std::string cases[] = {
        "P6\n2 2\n255\n" + raw,
        "P6 # made by hand\n2\n# height next\n  2 #\n255\n" + raw,
        std::string("P3\n2 2\n255\n") + plain_samples,
        "P3\n# one\n#two\n2 2 255\n255 0 0\n# between samples\n0 255\n#\n0 0 0 255 10 20 30",
    };
    for (const std::string& bytes : cases) {
        image_result r = read_bytes(bytes, reader::ppm);
        ASSERT_EQ(r.ok, 1) << bytes;
        EXPECT_EQ(r.width, 2);
        EXPECT_EQ(r.height, 2);
        // Compares the smaller level too: its one pixel is (66, 68, 71), for example red (255 + 0
        // + 0 + 10) / 4 = 66.
        EXPECT_EQ(r.pixels, chain_of(two_by_two, 2, 2, 3)) << bytes;
    }
}

TEST(PgmFile, BinaryAndPlainFormsWithCommentsReadAlike)
{
    // The explicit length 3 is needed because the first sample is a zero byte.
    std::string cases[] = {
        "P5\n3 1\n255\n" + std::string("\x00\x80\xff", 3),
        "P5\n#c\n3 #c\n1\n255\n" + std::string("\x00\x80\xff", 3),
        "P2\n3 1\n255\n0 128 255\n",
        "P2 # grey\n3 1 255\n0\n# mid\n128 255",
    };
    for (const std::string& bytes : cases) {
        image_result r = read_bytes(bytes, reader::pgm);
        ASSERT_EQ(r.ok, 1) << bytes;
        EXPECT_EQ(r.width, 3);
        EXPECT_EQ(r.height, 1);
        // The grey block has three bytes and no smaller levels behind them.
        EXPECT_EQ(r.pixels, (std::vector<unsigned char>{0, 128, 255}));
    }
}

TEST(PpmFile, SamplesScaleByMaxvalAndClampAboveIt)
{
    // A sample becomes sample * 255 / maxval, rounded down: 7 of 15 gives 119, and 50 of 100 gives
    // 127. Samples above maxval give 255 and negative ones 0. The largest int has to be clamped
    // before it is multiplied, as the product would not fit an int.
    struct Case {
        std::string bytes;
        reader kind;
        std::vector<unsigned char> level0;
    } cases[] = {
        {"P3 1 1 15\n15 7 0\n", reader::ppm, {255, 119, 0}},
        {"P3 1 1 15\n16 9999 -3\n", reader::ppm, {255, 255, 0}},
        {"P6 1 1 15\n" + std::string("\x0f\x07\xc8", 3), reader::ppm, {255, 119, 255}},
        {"P6 1 1 1\n" + std::string("\x01\x00\x02", 3), reader::ppm, {255, 0, 255}},
        {"P2 3 1 15\n15 7 2147483647\n", reader::pgm, {255, 119, 255}},
        {"P5 2 1 100\n" + std::string("\x32\xff", 2), reader::pgm, {127, 255}},
    };
    for (const Case& c : cases) {
        image_result r = read_bytes(c.bytes, c.kind);
        ASSERT_EQ(r.ok, 1) << c.bytes;
        std::vector<unsigned char> level0(r.pixels.begin(), r.pixels.begin() + c.level0.size());
        EXPECT_EQ(level0, c.level0) << c.bytes;
    }
}

TEST(PpmFile, ShortDataReadsAsBlack)
{
    // Two of six samples are present and the read still succeeds. The pixels are (16, 32, 0) and
    // (0, 0, 0), and the last three bytes are their average, (8, 16, 0).
    image_result ppm = read_bytes("P6\n2 1\n255\n\x10\x20", reader::ppm);
    ASSERT_EQ(ppm.ok, 1);
    EXPECT_EQ(ppm.pixels, (std::vector<unsigned char>{16, 32, 0, 0, 0, 0, 8, 16, 0}));
    image_result pgm = read_bytes("P5\n3 1\n255\n\x10", reader::pgm);
    ASSERT_EQ(pgm.ok, 1);
    EXPECT_EQ(pgm.pixels, (std::vector<unsigned char>{16, 0, 0}));
    // The plain form treats a missing number the same way: the third sample becomes 0.
    image_result plain = read_bytes("P3\n1 1\n255\n7 8", reader::ppm);
    ASSERT_EQ(plain.ok, 1);
    EXPECT_EQ(plain.pixels, (std::vector<unsigned char>{7, 8, 0}));
}

TEST(PpmFile, BadHeadersFailWithTheirReason)
{
    // The accepted maxval range is 1 to 255, and a missing maxval counts as missing dimensions.
    // "P66" shows that the whole magic word must match. The sides must be checked before they are
    // multiplied: 65536 x 65536 is 0 in 32 bits and would pass a check on the product alone.
    struct Case {
        std::string bytes;
        reader kind;
        const char* message;
    } cases[] = {
        {"P4\n2 2\n", reader::ppm, "Can't parse PPM header"},
        {"P66\n2 2 255\n", reader::ppm, "Can't parse PPM header"},
        {"P6\n2 2\n", reader::ppm, "Can't get PPM dimensions"},
        {"P6\nx 2 255\n", reader::ppm, "Can't get PPM dimensions"},
        {"P6\n-2 2 255\n", reader::ppm, "Can't get PPM dimensions"},
        {"P6\n0 2 255\n", reader::ppm, "Can't get PPM dimensions"},
        {"P3\n2 0 255\n", reader::ppm, "Can't get PPM dimensions"},
        {"P6\n16385 2 255\n", reader::ppm, "PPM too large (16385 x 2)"},
        {"P6\n2147483647 2147483647 255\n", reader::ppm, "PPM too large (2147483647 x 2147483647)"},
        {"P6\n2 2 0\n", reader::ppm, "Unsupported PPM maxval 0"},
        {"P6\n2 2 65535\n", reader::ppm, "Unsupported PPM maxval 65535"},
        {"P1\n2 2\n", reader::pgm, "Can't parse PGM header"},
        {"P5\n2 2\n", reader::pgm, "Can't get PGM dimensions"},
        {"P2\n2 -1 255\n", reader::pgm, "Can't get PGM dimensions"},
        {"P5\n65536 65536 255\n", reader::pgm, "PGM too large (65536 x 65536)"},
        {"P5\n2 2 256\n", reader::pgm, "Unsupported PGM maxval 256"},
        {"Q6\n-1 2\n", reader::delta3, "Can't get Q6 dimensions"},
        {"Q7\n2\n", reader::delta4, "Can't get Q7 dimensions"},
        {"Q7\n0 5\n", reader::delta4, "Can't get Q7 dimensions"},
        {"Q6\n20000 20000\n", reader::delta3, "Q6 too large (20000 x 20000)"},
    };
    for (const Case& c : cases) {
        // Preset so that a reader which reports nothing, or a message left over from the previous
        // case, cannot pass.
        strcpy(image_error_text, "untouched");
        image_result r = read_bytes(c.bytes, c.kind);
        EXPECT_EQ(r.ok, 0) << c.bytes;
        // A refused header must not write the caller's width.
        EXPECT_EQ(r.width, -7) << c.bytes;
        EXPECT_STREQ(image_error_text, c.message) << c.bytes;
    }
}

TEST(PgmFile, EmptyFileAndForeignMagicFailQuietly)
{
    // These inputs fail without a message, unlike "P1" given to the PGM reader, which reports a
    // bad header. A caller therefore cannot count on a new error text after each failure.
    struct Case {
        std::string bytes;
        reader kind;
    } cases[] = {
        {"", reader::pgm},
        {"   \n", reader::pgm},
        {"Q8\n1 1\n\x01\x02\x03", reader::delta3},
        {"P6\n1 1\n\x01\x02\x03", reader::delta4},
    };
    for (const Case& c : cases) {
        strcpy(image_error_text, "untouched");
        EXPECT_EQ(read_bytes(c.bytes, c.kind).ok, 0) << c.bytes;
        EXPECT_STREQ(image_error_text, "untouched");
    }
}

TEST(DeltaImage, DecodesHandMadeDeltas)
{
    // Each byte is added, modulo 256, to a prediction for its channel. The first pixel is
    // predicted as 0, the rest of the top row from the left, the left column from above, and
    // others as left + above - corner, clamped to 0..255. Only the prediction is clamped, the sum
    // wraps: 200 plus delta 0x42 (66) is 266, stored as 10.
    struct Case {
        const char* what;
        std::string bytes;
        std::vector<unsigned char> level0; // 3 channels
    } cases[] = {
        {"all deltas 0 is black", "Q6\n3 1\n" + std::string(9, '\0'),
            std::vector<unsigned char>(9, 0)},
        {"first record repeats everywhere",
            "Q6\n2 2\n" + std::string("\x0a\x14\x1e", 3) + std::string(9, '\0'),
            {10, 20, 30, 10, 20, 30, 10, 20, 30, 10, 20, 30}},
        // (0,0) 50; (1,0) predicted from the left; (0,1) from above; (1,1) 200 + 100 - 50 = 250, + 3.
        {"interior prediction", "Q6\n2 2\n" + std::string("\x32\0\0\x32\0\0\x96\0\0\x03\0\0", 12),
            {50, 0, 0, 100, 0, 0, 200, 0, 0, 253, 0, 0}},
        // Corner 200, left and above 10: 10 + 10 - 200 clamps to 0.
        {"clamped below", "Q6\n2 2\n" + std::string("\xc8\0\0\x42\0\0\x42\0\0\x07\0\0", 12),
            {200, 0, 0, 10, 0, 0, 10, 0, 0, 7, 0, 0}},
        // Corner 10, left and above 200: 390 clamps to 255; + 1 wraps to 0.
        {"clamped above and wrapped",
            "Q6\n2 2\n" + std::string("\x0a\0\0\xbe\0\0\xbe\0\0\x01\0\0", 12),
            {10, 0, 0, 200, 0, 0, 200, 0, 0, 0, 0, 0}},
        {"comment before a side", "Q6\n# a\n1\n#b\n1\n\x05\x06\x07", {5, 6, 7}},
        // Past the end every delta is 255: pixel 0 (5, 255, 255), pixel 1 its left plus 255.
        {"cut short", "Q6\n2 1\n\x05", {5, 255, 255, 4, 254, 254}},
    };
    for (const Case& c : cases) {
        image_result r = read_bytes(c.bytes, reader::delta3);
        ASSERT_EQ(r.ok, 1) << c.what;
        std::vector<unsigned char> level0(r.pixels.begin(), r.pixels.begin() + c.level0.size());
        EXPECT_EQ(level0, c.level0) << c.what;
        // The smaller levels are checked against a chain built from the decoded level 0, so the
        // cases need to list only that level.
        EXPECT_EQ(r.pixels, chain_of(level0, r.width, r.height, 3)) << c.what;
    }
}

TEST(DeltaImage, ChannelsFollowTheCallerNotTheFile)
{
    // "Q6" read as RGBA: alpha never gets a delta, so it is 0 throughout.
    image_result q6 =
        read_bytes("Q6\n2 1\n" + std::string("\x01\x02\x03\x01\x01\x01", 6), reader::delta4);
    ASSERT_EQ(q6.ok, 1);
    // The second pixel adds its deltas to the first: 1 + 1, 2 + 1, 3 + 1.
    EXPECT_EQ(std::vector<unsigned char>(q6.pixels.begin(), q6.pixels.begin() + 8),
        (std::vector<unsigned char>{1, 2, 3, 0, 2, 3, 4, 0}));
    // "Q7" read as RGB: each fourth byte is consumed and dropped.
    std::string q7 = "Q7\n2 1\n" + std::string("\x01\x02\x03\x09\x01\x01\x01\x09", 8);
    // Without dropping the fourth byte, the 9 would be taken as the red delta of the second pixel.
    image_result rgb = read_bytes(q7, reader::delta3);
    ASSERT_EQ(rgb.ok, 1);
    EXPECT_EQ(std::vector<unsigned char>(rgb.pixels.begin(), rgb.pixels.begin() + 6),
        (std::vector<unsigned char>{1, 2, 3, 2, 3, 4}));
    image_result rgba = read_bytes(q7, reader::delta4);
    ASSERT_EQ(rgba.ok, 1);
    // With four channels alpha is predicted like the colours: 9 + 9 = 18.
    EXPECT_EQ(std::vector<unsigned char>(rgba.pixels.begin(), rgba.pixels.begin() + 8),
        (std::vector<unsigned char>{1, 2, 3, 9, 2, 3, 4, 18}));
}

TEST(DeltaImage, ToolEncoderRoundTrips)
{
    scratch_folder folder;
    // 9x7 has interior pixels, 1x6 is predicted only from above, 6x1 only from the left, and 1x1
    // has no neighbour at all.
    struct Case {
        int width, height, channels;
    } cases[] = {{9, 7, 3}, {9, 7, 4}, {1, 6, 4}, {6, 1, 3}, {1, 1, 4}};
    for (const Case& c : cases) {
        std::vector<unsigned char> image((size_t)c.width * c.height * c.channels);
        for (int y = 0; y < c.height; y++)
            for (int x = 0; x < c.width; x++)
                for (int k = 0; k < c.channels; k++) {
                    // A checkerboard drives the prediction past both ends of 0..255; the other
                    // channels are smooth and noisy.
                    int value = k == 0 ? ((x + y) & 1) * 255 : (x * 37 + y * 91 + k * 13) * (k + 1);
                    // The cast keeps the low byte: x = 3, y = 2, k = 1 gives 612, stored as 100.
                    // Such jumps make the deltas wrap as well.
                    image[((size_t)y * c.width + x) * c.channels + k] = (unsigned char)value;
                }
        std::string path = folder.file("round.q");
        ASSERT_EQ(
            write_tool_delta_image(path.c_str(), image.data(), c.width, c.height, c.channels), 1);
        image_result r =
            read_bytes(read_whole_file(path), c.channels == 3 ? reader::delta3 : reader::delta4);
        ASSERT_EQ(r.ok, 1);
        EXPECT_EQ(r.width, c.width);
        EXPECT_EQ(r.height, c.height);
        // The encoder is given level 0 alone, while the reader returns the full chain, so the
        // expected value has to be extended first.
        EXPECT_EQ(r.pixels, chain_of(image, c.width, c.height, c.channels))
            << c.width << "x" << c.height;
    }
}

TEST(PpmFile, ToolWritersRoundTrip)
{
    scratch_folder folder;
    std::vector<unsigned char> rgb(5 * 3 * 3);
    // Neighbouring bytes differ and wrap past 255 (i = 9 gives 264, stored as 8), so swapped
    // channels or shifted rows would show.
    for (size_t i = 0; i < rgb.size(); i++)
        rgb[i] = (unsigned char)(i * 29 + 3);
    // The path lies in a subfolder that the test does not create itself.
    std::string ppm = folder.file("sub/a.ppm");
    ASSERT_EQ(write_tool_ppm(ppm.c_str(), rgb.data(), 5, 3), 1);
    image_result r = read_bytes(read_whole_file(ppm), reader::ppm);
    ASSERT_EQ(r.ok, 1);
    EXPECT_EQ(r.pixels, chain_of(rgb, 5, 3, 3));

    // The first 15 bytes serve as a 5x3 grey image, compared below without any smaller levels.
    std::vector<unsigned char> grey(rgb.begin(), rgb.begin() + 15);
    std::string pgm = folder.file("a.pgm");
    ASSERT_EQ(write_tool_pgm(pgm.c_str(), grey.data(), 5, 3), 1);
    image_result g = read_bytes(read_whole_file(pgm), reader::pgm);
    ASSERT_EQ(g.ok, 1);
    EXPECT_EQ(g.pixels, grey);
}

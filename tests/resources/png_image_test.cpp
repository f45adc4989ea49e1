// PNG files: inputs made by netpbm's independent encoder in every colour type and depth the
// reader handles, the image text and its flags, hand-made levels, 16-bit grey, the writers as
// read back by netpbm's decoder, the front ends, and damaged files.
#include "resources/png_image.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "resources/console.h"
#include "resources/image.h"
#include "resources/stream.h"
#include "support/file_fixture.h"
#include "support/log_capture.h"
#include "support/scratch_folder.h"
#include "tools/write_images.h"

namespace {

bool run_command(const std::string& command) { return std::system(command.c_str()) == 0; }

bool have_program(const char* name)
{
    // The shell's own lookup finds the program without running it, and the output is thrown away
    // to keep the test log quiet.
    return run_command(std::string("command -v ") + name + " >/dev/null 2>&1");
}

// Unequal sides show up swapped width and height. Eleven is no multiple of eight, so rows of 1, 2
// and 4-bit samples end inside a byte and the reader has to skip the padding.
const int side_x = 11; // big enough for every pass of an interlaced file
const int side_y = 9;

// The factors differ between x and y and between channels, so swapped axes or colours change the
// picture: red is 23 at (1, 0) but 7 at (0, 1).
int pattern_red(int x, int y) { return (x * 23 + y * 7) % 256; }
int pattern_green(int x, int y) { return (x * 5 + y * 41 + 100) % 256; }
int pattern_blue(int x, int y) { return (x * y * 3) % 256; }
int pattern_alpha(int x, int y) { return (x + y) % 3 == 0 ? 255 : (x * 31 + y * 17) % 256; }
// Few enough colours for a palette.
int palette_index(int x, int y) { return (x + 2 * y) % 5; }
// Entry 0 is pure red, the colour that the transparency cases name as ff/00/00; no other entry
// equals it.
const int palette[5][3] = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {10, 20, 30}, {200, 100, 50}};

std::string netpbm_header(const char* magic, int maxval)
{
    // P3 and P2 are the plain text forms for colour and grey, so samples can follow as decimal
    // numbers whatever the maximum value.
    return std::string(magic) + "\n" + std::to_string(side_x) + " " + std::to_string(side_y) +
        "\n" + std::to_string(maxval) + "\n";
}

// Plain netpbm texts of the test pictures; grey_maxval 0 means colour.
std::string colour_picture(bool paletted, int maxval)
{
    std::string text = netpbm_header("P3", maxval);
    for (int y = 0; y < side_y; y++)
        for (int x = 0; x < side_x; x++) {
            int r = pattern_red(x, y), g = pattern_green(x, y), b = pattern_blue(x, y);
            if (paletted) {
                r = palette[palette_index(x, y)][0];
                g = palette[palette_index(x, y)][1];
                b = palette[palette_index(x, y)][2];
            }
            if (maxval == 65535) { // low bytes the 8-bit reader must drop
                // The high byte stays the 8-bit pattern, so expect_colour serves both depths.
                // Green's low byte of 255 tells dropping from rounding: 100 becomes 25855, which
                // is 100 after dropping the low byte but 101 when scaled to the nearest.
                r = r * 256 + (x * 13 + 1) % 256;
                g = g * 256 + 255;
                b = b * 256 + 128;
            }
            text += std::to_string(r) + " " + std::to_string(g) + " " + std::to_string(b) + "\n";
        }
    return text;
}

int grey_sample(int x, int y, int maxval)
{
    // The remainder keeps samples within 0 to maxval. At (1, 0) the product is 6979, which gives 1
    // for maxval 1, 67 for 255 and 6979 for 65535.
    return (int)(((long)x * 7 + y * 13) * 997 % (maxval + 1));
}

std::string grey_picture(int maxval)
{
    std::string text = netpbm_header("P2", maxval);
    for (int y = 0; y < side_y; y++)
        for (int x = 0; x < side_x; x++)
            text += std::to_string(grey_sample(x, y, maxval)) + "\n";
    return text;
}

std::string alpha_mask()
{
    // The encoder takes alpha as a separate grey picture of the same size.
    std::string text = netpbm_header("P2", 255);
    for (int y = 0; y < side_y; y++)
        for (int x = 0; x < side_x; x++)
            text += std::to_string(pattern_alpha(x, y)) + "\n";
    return text;
}

struct png_header {
    int bit_depth = 0;
    // Colour type 0 is a real type, grey. Starting at -1 keeps a file too short for a header from
    // passing as one.
    int colour_type = -1;
    int interlace = 0;
};

png_header header_of(const std::string& file)
{
    png_header h;
    // The signature takes 8 bytes, the first chunk's length and type 8 more, width and height
    // another 8. Bit depth is then byte 24, colour type 25 and interlace 28, so 29 bytes are
    // needed.
    if (file.size() >= 29) {
        h.bit_depth = (unsigned char)file[24];
        h.colour_type = (unsigned char)file[25];
        h.interlace = (unsigned char)file[28];
    }
    return h;
}

struct png_chunk {
    std::string type;
    std::string data;
};

uint32_t big_endian(const std::string& s, size_t at)
{
    // The step through unsigned char matters where char is signed: a byte of 0x80 or more would
    // otherwise spread its sign over the higher bytes. Four bytes must exist from the given place.
    return (uint32_t)(unsigned char)s[at] << 24 | (uint32_t)(unsigned char)s[at + 1] << 16 |
        (uint32_t)(unsigned char)s[at + 2] << 8 | (unsigned char)s[at + 3];
}

std::vector<png_chunk> split_chunks(const std::string& file)
{
    std::vector<png_chunk> chunks;
    // Starts behind the 8-byte signature. A chunk is 4 bytes of length, 4 of type, the data and 4
    // of CRC, so even an empty one such as IEND takes 12. The CRC is not kept, as join_chunks
    // works out a new one.
    for (size_t at = 8; at + 12 <= file.size();) {
        uint32_t length = big_endian(file, at);
        chunks.push_back({file.substr(at + 4, 4), file.substr(at + 8, length)});
        at += 12 + length;
    }
    return chunks;
}

std::string put_big_endian(uint32_t v)
{
    // The braces build a string of exactly four characters, so zero bytes are kept.
    return {(char)(v >> 24), (char)(v >> 16), (char)(v >> 8), (char)v};
}

std::string join_chunks(const std::vector<png_chunk>& chunks)
{
    std::string file = "\x89PNG\r\n\x1a\n";
    for (const png_chunk& c : chunks) {
        std::string body = c.type + c.data;
        // The CRC covers type and data but not the length. Since it is computed afresh, an edited
        // chunk still passes the CRC check and must be judged by its contents.
        uLong crc = crc32(0, (const Bytef*)body.data(), (uInt)body.size());
        file += put_big_endian((uint32_t)c.data.size()) + body + put_big_endian((uint32_t)crc);
    }
    return file;
}

// Moves the text chunks after the first one from before the image data to just before IEND.
std::string move_later_texts_behind_image(const std::string& file)
{
    std::vector<png_chunk> chunks = split_chunks(file);
    std::vector<png_chunk> kept, moved;
    bool first_text = true;
    for (const png_chunk& c : chunks) {
        // With texts T1, T2, T3 before image data I, the result is T1, I, T2, T3, IEND. IEND is
        // left out while sorting and added last, because it has to close the file.
        if (c.type == "tEXt" && !first_text)
            moved.push_back(c);
        else if (c.type != "IEND")
            kept.push_back(c);
        if (c.type == "tEXt")
            first_text = false;
    }
    kept.insert(kept.end(), moved.begin(), moved.end());
    kept.push_back({"IEND", ""});
    return join_chunks(kept);
}

struct png_result {
    int ok = 0;
    std::vector<unsigned char> pixels;
    // The value -7 is no possible size or channel count, so a field the reader did not set is easy
    // to see.
    int width = -7, height = -7, channels = -7;
    std::string text;
    bool has_text = false;
};

png_result read_png_file(const std::string& path)
{
    png_result r;
    unsigned char* block = nullptr;
    char* text = nullptr;
    r.ok = read_png(path.c_str(), &block, &r.width, &r.height, &r.channels, &text);
    if (r.ok) {
        // The block holds the full mip chain, not just the picture. On success the block and the
        // text belong to the caller and go back through free; the text may be null, which has_text
        // keeps apart from an empty one.
        r.pixels.assign(block, block + mip_chain_pixels(r.width, r.height) * r.channels);
        free(block);
        r.has_text = text != nullptr;
        if (text)
            r.text = text;
        free(text);
    }
    return r;
}

std::vector<unsigned char> chain_of(
    std::vector<unsigned char> level0, int width, int height, int channels, int flags = 0)
{
    // Takes level 0 by value, makes room for the smaller levels behind it and fills them in place.
    // The levels come from the project's own build_mip_chain, so comparisons test the decoding and
    // the choice of flags, not the filter itself.
    level0.resize(mip_chain_pixels(width, height) * channels);
    build_mip_chain(level0.data(), width, height, channels, flags);
    return level0;
}

class PngFiles : public testing::Test {
  protected:
    void SetUp() override
    {
        // Both netpbm programs are needed, one to make inputs and one to check outputs. A skip in
        // SetUp also skips the test body.
        if (!have_program("pnmtopng") || !have_program("pngtopnm"))
            GTEST_SKIP() << "netpbm is not installed (build.sh installs it)";
    }

    // Encodes netpbm text with pnmtopng and the given options; the alpha mask, when given, too.
    std::string encode(const std::string& name, const std::string& picture,
        const std::string& options, const std::string& mask = "")
    {
        write_whole_file(folder.file(name + ".pnm"), picture);
        std::string command = "pnmtopng " + options;
        if (!mask.empty()) {
            write_whole_file(folder.file(name + ".mask"), mask);
            command += " -alpha=" + folder.file(name + ".mask");
        }
        // The PNG gets the name exactly as passed, with no extension added; the picture and mask
        // beside it get .pnm and .mask. Reusing a name in one test overwrites all three.
        std::string png = folder.file(name);
        // A non-fatal check, since the fatal ones return without a value and cannot stand in a
        // function that returns a string.
        EXPECT_TRUE(
            run_command(command + " " + folder.file(name + ".pnm") + " > " + png + " 2>/dev/null"));
        return png;
    }

    scratch_folder folder;
};

// Expected RGBA of a test picture; channel 3 is 255 for pictures without alpha.
using expect_fn = void (*)(int x, int y, unsigned char* rgba);

void expect_colour(int x, int y, unsigned char* p)
{
    p[0] = (unsigned char)pattern_red(x, y);
    p[1] = (unsigned char)pattern_green(x, y);
    p[2] = (unsigned char)pattern_blue(x, y);
    p[3] = 255;
}
void expect_colour_alpha(int x, int y, unsigned char* p)
{
    expect_colour(x, y, p);
    p[3] = (unsigned char)pattern_alpha(x, y);
}
void expect_palette(int x, int y, unsigned char* p)
{
    for (int c = 0; c < 3; c++)
        p[c] = (unsigned char)palette[palette_index(x, y)][c];
    p[3] = 255;
}
void expect_palette_alpha(int x, int y, unsigned char* p)
{
    expect_palette(x, y, p);
    p[3] = (unsigned char)pattern_alpha(x, y);
}
void expect_palette_red_clear(int x, int y, unsigned char* p)
{
    expect_palette(x, y, p);
    // The transparent colour affects palette entry 0 alone; the other four stay opaque.
    p[3] = palette_index(x, y) == 0 ? 0 : 255;
}
template <int maxval>
void expect_grey(int x, int y, unsigned char* p)
{
    int v = grey_sample(x, y, maxval);
    // Sixteen-bit samples lose their low byte. Smaller ones spread over 0 to 255 without
    // remainder, as 1, 3 and 15 divide 255: a 4-bit 7 becomes 7 * 255 / 15 = 119. The maximum is a
    // template argument so that each depth is a plain function for the case table.
    int byte = maxval == 65535 ? v >> 8 : v * 255 / maxval;
    p[0] = p[1] = p[2] = (unsigned char)byte;
    p[3] = 255;
}
void expect_grey_alpha(int x, int y, unsigned char* p)
{
    expect_grey<255>(x, y, p);
    p[3] = (unsigned char)pattern_alpha(x, y);
}

} // namespace

TEST_F(PngFiles, EveryColourTypeAndDepthDecodesToTheEncodedPixels)
{
    // The encoder picks the smallest form unless -force holds it back, hence the palette and low
    // grey cases go without it. Five colours fit 4 bits; with the mask there are more colour and
    // alpha pairs, which need 8. Grey is expected back as three channels, or four with alpha.
    struct Case {
        const char* name;
        std::string picture;
        std::string options;
        bool with_mask;
        int bit_depth, colour_type, interlace, channels;
        expect_fn expected;
    } cases[] = {
        {"palette", colour_picture(true, 255), "", false, 4, 3, 0, 3, expect_palette},
        {"palette_alpha", colour_picture(true, 255), "", true, 8, 3, 0, 4, expect_palette_alpha},
        {"palette_trns", colour_picture(true, 255), "-transparent=rgb:ff/00/00", false, 4, 3, 0, 4,
            expect_palette_red_clear},
        {"grey1", grey_picture(1), "", false, 1, 0, 0, 3, expect_grey<1>},
        {"grey2", grey_picture(3), "", false, 2, 0, 0, 3, expect_grey<3>},
        {"grey4", grey_picture(15), "", false, 4, 0, 0, 3, expect_grey<15>},
        {"grey8", grey_picture(255), "-force", false, 8, 0, 0, 3, expect_grey<255>},
        {"grey16", grey_picture(65535), "-force", false, 16, 0, 0, 3, expect_grey<65535>},
        {"grey_alpha", grey_picture(255), "-force", true, 8, 4, 0, 4, expect_grey_alpha},
        {"rgb", colour_picture(false, 255), "-force", false, 8, 2, 0, 3, expect_colour},
        {"rgba", colour_picture(false, 255), "-force", true, 8, 6, 0, 4, expect_colour_alpha},
        {"rgb16", colour_picture(false, 65535), "-force", false, 16, 2, 0, 3, expect_colour},
        {"rgb_trns", colour_picture(true, 255), "-force -transparent=rgb:ff/00/00", false, 8, 2, 0,
            4, expect_palette_red_clear},
        {"rgba_interlaced", colour_picture(false, 255), "-force -interlace", true, 8, 6, 1, 4,
            expect_colour_alpha},
        {"palette_interlaced", colour_picture(true, 255), "-interlace", false, 4, 3, 1, 3,
            expect_palette},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string path = encode(c.name, c.picture, c.options, c.with_mask ? alpha_mask() : "");
        png_header h = header_of(read_whole_file(path));
        // The fixture must really be of the kind under test.
        ASSERT_EQ(h.colour_type, c.colour_type);
        ASSERT_EQ(h.bit_depth, c.bit_depth);
        ASSERT_EQ(h.interlace, c.interlace);

        png_result r = read_png_file(path);
        ASSERT_EQ(r.ok, 1);
        ASSERT_EQ(r.width, side_x);
        ASSERT_EQ(r.height, side_y);
        ASSERT_EQ(r.channels, c.channels);
        EXPECT_FALSE(r.has_text);
        // The expected functions fill four bytes; the insert takes three of them when the file has
        // no alpha.
        std::vector<unsigned char> level0;
        for (int y = 0; y < side_y; y++)
            for (int x = 0; x < side_x; x++) {
                unsigned char rgba[4];
                c.expected(x, y, rgba);
                level0.insert(level0.end(), rgba, rgba + c.channels);
            }
        EXPECT_EQ(r.pixels, chain_of(level0, side_x, side_y, c.channels));
    }
}

TEST_F(PngFiles, ImageTextJoinsTextChunksBeforeAndAfterTheImageAndTheSideFile)
{
    // Each line becomes one text chunk: a keyword, then its text. The keywords Title, Comment and
    // Author do not appear in the text read back.
    write_whole_file(folder.file("texts"), "Title one\nComment [mip_max_alpha]\nAuthor three\n");
    std::string path = encode("text.png", colour_picture(false, 255),
        "-force -text=" + folder.file("texts"), alpha_mask());
    std::string moved = move_later_texts_behind_image(read_whole_file(path));
    // Confirms the layout before the reader is tried. The image data may be split into several
    // chunks, so the first letter and the last two are checked instead of the whole string.
    std::string order;
    for (const png_chunk& c : split_chunks(moved))
        if (c.type == "tEXt" || c.type == "IDAT")
            order += c.type == "tEXt" ? 'T' : 'I';
    ASSERT_EQ(order.front(), 'T');                   // one text before the image data...
    ASSERT_EQ(order.substr(order.size() - 2), "TT"); // ...and two behind it
    write_whole_file(path, moved);
    // The side file is taken in 3-byte pieces; a zero byte ends only its own piece.
    write_whole_file(path + ".info", std::string("abcd\0efgh", 9));

    png_result r = read_png_file(path);
    ASSERT_EQ(r.ok, 1);
    // The side file splits into "abc", "d\0e" and "fgh". The middle piece ends at its zero byte
    // and gives "d", so the "e" is lost and "abcdfgh" follows the chunk texts, joined without
    // separators.
    EXPECT_EQ(r.text, "one[mip_max_alpha]threeabcdfgh");
    std::vector<unsigned char> level0;
    for (int y = 0; y < side_y; y++)
        for (int x = 0; x < side_x; x++) {
            unsigned char rgba[4];
            expect_colour_alpha(x, y, rgba);
            level0.insert(level0.end(), rgba, rgba + 4);
        }
    EXPECT_EQ(r.pixels, chain_of(level0, side_x, side_y, 4, 1)); // the flag chose the maximum alpha
    // Guards the check above: with this alpha pattern the two flags really give different chains.
    // The flag's chunk now sits behind the image data, so the chain can be built correctly only
    // after the trailing texts are read.
    EXPECT_NE(r.pixels, chain_of(level0, side_x, side_y, 4, 0));
}

TEST_F(PngFiles, SideFileAloneCarriesTheFlags)
{
    std::string path = encode("side.png", colour_picture(false, 255), "-force", alpha_mask());
    // The first read happens before the side file exists and supplies both the no-text result and
    // the level 0 pixels, 11 * 9 * 4 = 396 bytes, for the second.
    png_result plain = read_png_file(path);
    ASSERT_EQ(plain.ok, 1);
    EXPECT_FALSE(plain.has_text);
    write_whole_file(path + ".info", "[mip_max_alpha]");
    png_result flagged = read_png_file(path);
    ASSERT_EQ(flagged.ok, 1);
    EXPECT_EQ(flagged.text, "[mip_max_alpha]");
    std::vector<unsigned char> level0(
        plain.pixels.begin(), plain.pixels.begin() + side_x * side_y * 4);
    EXPECT_EQ(flagged.pixels, chain_of(level0, side_x, side_y, 4, 1));
}

// A picture whose pixel at (x, y) is (x, y, 7), so every copied level shows where it came from.
std::string position_picture(int width, int height)
{
    // Coordinates are stored as samples of at most 255, so neither side may exceed 256.
    std::string text = "P3\n" + std::to_string(width) + " " + std::to_string(height) + "\n255\n";
    for (int y = 0; y < height; y++)
        for (int x = 0; x < width; x++)
            text += std::to_string(x) + " " + std::to_string(y) + " 7\n";
    return text;
}

TEST_F(PngFiles, CustomLevelsAreGatheredFromBelowAndBeside)
{
    write_whole_file(folder.file("custom"), "Comment [mip_custom]\n");
    std::string path =
        encode("custom.png", position_picture(64, 96), "-force -text=" + folder.file("custom"));
    png_result r = read_png_file(path);
    ASSERT_EQ(r.ok, 1);
    // The file is 96 rows high, but the result reports 64: two thirds are the picture and the last
    // third holds the smaller levels.
    ASSERT_EQ(r.width, 64);
    ASSERT_EQ(r.height, 64);
    // Levels of 64 down to 1 and where each sits in the file: below the top, then beside level 1.
    struct Level {
        // Level 1 lies below the picture at column 0. The others stack in column 32, each starting
        // where the one above ends: 64, 64 + 16 = 80, 88, 92, 94.
        int side, column, row;
    } levels[] = {
        {64, 0, 0}, {32, 0, 64}, {16, 32, 64}, {8, 32, 80}, {4, 32, 88}, {2, 32, 92}, {1, 32, 94}};
    // Runs on through the levels, which are packed without gaps at three bytes a pixel. It ends at
    // 3 * 5461 = 16383, so the last check also proves that nothing follows the 1 by 1 level.
    size_t at = 0;
    for (const Level& l : levels)
        for (int y = 0; y < l.side; y++)
            for (int x = 0; x < l.side; x++, at += 3) {
                ASSERT_EQ(r.pixels[at], l.column + x) << l.side;
                ASSERT_EQ(r.pixels[at + 1], l.row + y) << l.side;
            }
    EXPECT_EQ(at, r.pixels.size());
}

TEST_F(PngFiles, UnusableCustomLevelsWarnAndBuildTheChain)
{
    write_whole_file(folder.file("custom"), "Comment [mip_custom]\n");
    // A height of 100 does not divide into two thirds and one third. A height of 96 does, but with
    // a width of 1 there is no column beside level 1. In both cases the picture keeps its full
    // height and gets an ordinary chain.
    struct Case {
        int width, height;
        const char* warning;
    } cases[] = {
        {64, 100, "Warning: Invalid height for custom MIP map in '"},
        {1, 96, "Warning: Invalid layout for custom MIP map in '"}, // level 2 would sit outside
    };
    for (const Case& c : cases) {
        std::string name = "bad" + std::to_string(c.height) + ".png";
        std::string path = encode(
            name, position_picture(c.width, c.height), "-force -text=" + folder.file("custom"));
        png_result r = read_png_file(path);
        ASSERT_EQ(r.ok, 1);
        EXPECT_EQ(r.width, c.width);
        EXPECT_EQ(r.height, c.height);
        // Level 0 comes from the result itself, so this comparison checks the smaller levels
        // against it.
        std::vector<unsigned char> level0(
            r.pixels.begin(), r.pixels.begin() + c.width * c.height * 3);
        EXPECT_EQ(r.pixels, chain_of(level0, c.width, c.height, 3));
        // The slot before next_line holds the newest line. Adding the ring's size first keeps the
        // index from going negative when next_line is 0.
        const char* line =
            console_ring
                .lines[(console_ring.next_line + console_line_count - 1) % console_line_count];
        // Searching backwards from position 0 can match only at the start, so this tests for a
        // prefix; the file's path follows it in the line.
        EXPECT_EQ(std::string(line).rfind(c.warning, 0), 0u) << line;
    }
}

TEST_F(PngFiles, CompressedFileReadsThroughTheStreamLayer)
{
    std::string path = encode("zipped.png", colour_picture(false, 255), "-force");
    png_result plain = read_png_file(path);
    // gzip replaces the file by one ending in .gz, so the plain path no longer exists when it is
    // read again.
    ASSERT_TRUE(run_command("gzip " + path));
    png_result zipped = read_png_file(path); // found as zipped.png.gz
    ASSERT_EQ(zipped.ok, 1);
    EXPECT_EQ(zipped.pixels, plain.pixels);
}

struct grey16_result {
    int ok = 0;
    std::vector<uint16_t> samples;
    int width = -7, height = -7;
};

grey16_result read_grey16(const std::string& path)
{
    grey16_result r;
    uint16_t* samples = nullptr;
    r.ok = read_png_grey16(path.c_str(), &samples, &r.width, &r.height);
    if (r.ok) {
        // One sample a pixel and no smaller levels, unlike the block that read_png returns.
        r.samples.assign(samples, samples + (size_t)r.width * r.height);
        free(samples);
    }
    return r;
}

// The library's default luminance weights, out of 32768.
int luminance(int r, int g, int b) { return (6968 * r + 23434 * g + 2366 * b + 16384) >> 15; }

TEST_F(PngFiles, Grey16ReadsEveryKindAsOneSampleAPixel)
{
    struct Case {
        const char* name;
        std::string picture;
        std::string options;
        bool with_mask;
        int colour_type;
        int (*expected)(int x, int y);
        // Grey must match exactly. Colour goes through weights and rounding that may differ by one
        // 8-bit step, which is 257 in 16 bits.
        int tolerance;
    } cases[] = {
        {"g8", grey_picture(255), "-force", false, 0,
            [](int x, int y) { return grey_sample(x, y, 255) * 257; }, 0},
        {"g16", grey_picture(65535), "-force", false, 0,
            [](int x, int y) { return grey_sample(x, y, 65535); }, 0},
        {"g1", grey_picture(1), "", false, 0,
            [](int x, int y) { return grey_sample(x, y, 1) * 65535; }, 0},
        {"ga", grey_picture(255), "-force", true, 4,
            [](int x, int y) { return grey_sample(x, y, 255) * 257; }, 0},
        {"pal", colour_picture(true, 255), "", false, 3,
            [](int x, int y) {
                const int* p = palette[palette_index(x, y)];
                // Multiplying by 257 repeats the byte in both halves, so 255 becomes 65535. Pure
                // red gives (6968 * 255 + 16384) >> 15 = 54, and so 13878. Alpha plays no part, as
                // the masked cases expect the same grey.
                return luminance(p[0], p[1], p[2]) * 257;
            },
            257},
        {"pal_alpha", colour_picture(true, 255), "", true, 3,
            [](int x, int y) {
                const int* p = palette[palette_index(x, y)];
                return luminance(p[0], p[1], p[2]) * 257;
            },
            257},
        {"rgba", colour_picture(false, 255), "-force", true, 6,
            [](int x, int y) {
                return luminance(pattern_red(x, y), pattern_green(x, y), pattern_blue(x, y)) * 257;
            },
            257},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string path = encode(
            std::string(c.name) + ".png", c.picture, c.options, c.with_mask ? alpha_mask() : "");
        ASSERT_EQ(header_of(read_whole_file(path)).colour_type, c.colour_type);
        grey16_result r = read_grey16(path);
        ASSERT_EQ(r.ok, 1);
        ASSERT_EQ(r.width, side_x);
        ASSERT_EQ(r.height, side_y);
        for (int y = 0; y < side_y; y++)
            for (int x = 0; x < side_x; x++)
                ASSERT_NEAR(r.samples[y * side_x + x], c.expected(x, y), c.tolerance)
                    << x << "," << y;
    }
}

// A netpbm decoder's view of a PNG: the raw PGM or PPM samples pngtopnm gives, widened to ints.
std::vector<int> decode_with_netpbm(
    const scratch_folder& folder, const std::string& png, int* maxval)
{
    std::string out = folder.file("decoded.pnm");
    if (!run_command("pngtopnm " + png + " > " + out + " 2>/dev/null"))
        return {};
    std::string file = read_whole_file(out);
    int width = 0, height = 0, consumed = 0;
    char magic[3] = "";
    // %n stores how many characters were read and is not counted in the result, so a complete
    // header gives 4. A failed command or header returns an empty list, which then differs from
    // the expected samples.
    if (sscanf(file.c_str(), "%2s %d %d %d%n", magic, &width, &height, maxval, &consumed) != 4)
        return {};
    size_t channels = magic[1] == '6' ? 3 : 1;
    size_t bytes = *maxval > 255 ? 2 : 1;
    // Exactly one white-space byte separates the maximum from the raw samples. Skipping more could
    // swallow a sample that happens to equal a blank.
    size_t at = (size_t)consumed + 1;
    std::vector<int> samples;
    // Samples above a maximum of 255 take two bytes, high byte first. The size check ends the list
    // early on a short file, so the comparison fails instead of reading past the end.
    for (size_t i = 0; i < (size_t)width * height * channels && at + bytes <= file.size();
         i++, at += bytes)
        samples.push_back(bytes == 2 ? (unsigned char)file[at] << 8 | (unsigned char)file[at + 1]
                                     : (unsigned char)file[at]);
    return samples;
}

TEST_F(PngFiles, WritersAreReadBackByAnIndependentDecoder)
{
    // The last value is 34 * 1871 + 3 = 63617, so the cast to 16 bits cuts nothing off.
    std::vector<uint16_t> heights(7 * 5);
    for (size_t i = 0; i < heights.size(); i++)
        heights[i] = (uint16_t)(i * 1871 + 3); // both bytes vary
    // The test does not create the folder "sub"; the writer has to.
    std::string grey_path = folder.file("sub/heights.png");
    ASSERT_EQ(write_png_grey16(grey_path.c_str(), heights.data(), 7, 5), 1);
    png_header h = header_of(read_whole_file(grey_path));
    EXPECT_EQ(h.bit_depth, 16);
    EXPECT_EQ(h.colour_type, 0);
    int maxval = 0;
    EXPECT_EQ(decode_with_netpbm(folder, grey_path, &maxval),
        std::vector<int>(heights.begin(), heights.end()));
    EXPECT_EQ(maxval, 65535);
    grey16_result back = read_grey16(grey_path);
    ASSERT_EQ(back.ok, 1);
    EXPECT_EQ(back.samples, heights);

    // Rows arrive bottom first, as GL reads back a frame: the first row (red) ends at the bottom.
    std::vector<unsigned char> frame = {
        255, 0, 0, 255, 0, 0, 255, 0, 0, 0, 0, 255, 0, 0, 255, 1, 2, 3};
    std::string rgb_path = folder.file("shot.png");
    ASSERT_EQ(write_png_rgb(rgb_path.c_str(), frame.data(), 3, 2), 1);
    // The odd pixel (1, 2, 3) stays at the end of its row, so rows are swapped but columns are not
    // mirrored. A row is nine bytes, which also shows that no padding to four is expected.
    std::vector<int> top_first = {0, 0, 255, 0, 0, 255, 1, 2, 3, 255, 0, 0, 255, 0, 0, 255, 0, 0};
    EXPECT_EQ(decode_with_netpbm(folder, rgb_path, &maxval), top_first);
    EXPECT_EQ(maxval, 255);
    EXPECT_TRUE(read_whole_file(rgb_path + ".tmp").empty()); // nothing left beside it
}

TEST_F(PngFiles, WriterReplacesAnOldFileAndFailsCleanly)
{
    std::string path = folder.file("shot.png");
    write_whole_file(path, "old contents");
    unsigned char pixel[3] = {1, 2, 3};
    ASSERT_EQ(write_png_rgb(path.c_str(), pixel, 1, 1), 1);
    png_result r = read_png_file(path);
    ASSERT_EQ(r.ok, 1);
    // A 1 by 1 picture has no smaller level, so its chain is these three bytes.
    EXPECT_EQ(r.pixels, (std::vector<unsigned char>{1, 2, 3}));

    write_whole_file(folder.file("plain_file"), "x");
    // A plain file stands where a folder would be needed, so the path cannot be created.
    std::string impossible = folder.file("plain_file/shot.png");
    EXPECT_EQ(write_png_rgb(impossible.c_str(), pixel, 1, 1), 0);
    // An empty size must be refused before the target is touched: path still holds the good
    // picture, which the last check reads again.
    EXPECT_EQ(write_png_rgb(path.c_str(), pixel, 0, 1), 0);
    uint16_t sample = 5;
    EXPECT_EQ(write_png_grey16(path.c_str(), &sample, 1, 0), 0);
    EXPECT_EQ(
        read_png_file(path).pixels, (std::vector<unsigned char>{1, 2, 3})); // still the good file
}

TEST_F(PngFiles, DamagedFilesFailAndLeakNothing)
{
    std::string good =
        read_whole_file(encode("good.png", colour_picture(false, 255), "-force", alpha_mask()));
    std::vector<png_chunk> chunks = split_chunks(good);

    std::vector<png_chunk> huge = chunks; // valid CRC, sides beyond the limit
    // The first chunk's data is width, height and five more bytes. Replacing the first 8 changes
    // both sides and keeps depth and colour type; the zero case replaces the first 4, the width.
    huge[0].data = put_big_endian(20000) + put_big_endian(20000) + huge[0].data.substr(8);
    std::vector<png_chunk> zero = chunks;
    zero[0].data = put_big_endian(0) + zero[0].data.substr(4);
    std::string bad_crc = good;
    // The last 16 bytes are the image data's CRC and the IEND chunk, so the 30th byte from the end
    // lies 14 bytes before that CRC.
    bad_crc[bad_crc.size() - 30] ^= 0x55; // inside the image data

    struct Case {
        const char* name;
        std::string bytes;
    } cases[] = {
        {"cut in the image data", good.substr(0, good.size() / 2)},
        {"cut in the header", good.substr(0, 20)},
        {"signature only", good.substr(0, 8)},
        {"bad crc", bad_crc},
        {"huge sides", join_chunks(huge)},
        {"zero width", join_chunks(zero)},
        {"not a png", "P6\n1 1\n255\nabc"},
        {"empty", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string path = folder.file("damaged.png");
        write_whole_file(path, c.bytes);
        EXPECT_EQ(read_png_file(path).ok, 0);
        EXPECT_EQ(read_grey16(path).ok, 0);
        unsigned char* pixels = nullptr;
        int width = -7, height = -7;
        EXPECT_EQ(load_rgba_image(path.c_str(), &pixels, &width, &height), 0);
        // A failed load leaves the caller's width as it was.
        EXPECT_EQ(width, -7);
    }
    EXPECT_EQ(read_png_file(folder.file("missing.png")).ok, 0);
}

// libpng's complaints reach the log; standard error stays for the program's own lines.
TEST_F(PngFiles, LibpngErrorsGoToTheLogNotToStandardError)
{
    std::string good =
        read_whole_file(encode("good.png", colour_picture(false, 255), "-force", alpha_mask()));
    std::string bad_crc = good;
    bad_crc[bad_crc.size() - 30] ^= 0x55;
    std::string damaged = folder.file("damaged.png");
    write_whole_file(damaged, bad_crc);
    // Noise does not compress, so the encoder's output meets the size limit.
    std::vector<unsigned char> noise(128 * 128 * 3);
    // A small generator with a fixed start repeats the same noise on each run. The start must not
    // be 0, because shifts and exclusive-ors of 0 stay 0.
    uint32_t x = 2463534242u;
    for (unsigned char& byte : noise) {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        byte = (unsigned char)x;
    }
    std::string shot = folder.file("shot.png");

    struct Case {
        const char* name;
        std::function<int()> run;
        const char* logged;
    } cases[] = {
        {"a write that meets a full disk",
            [&] {
                // Starts at 1 so that a write which did not run would fail the check for 0.
                int done = 1;
                with_file_size_limit(
                    2000, [&] { done = write_png_rgb(shot.c_str(), noise.data(), 128, 128); });
                return done;
            },
            "libpng error: Write Error\n"},
        {"a read of a damaged file", [&] { return read_png_file(damaged).ok; }, "libpng error: "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The log is fetched before its capture ends, and both captures are closed before the
        // checks so that their own messages are not caught.
        begin_log_capture();
        testing::internal::CaptureStderr();
        int done = c.run();
        std::string printed = testing::internal::GetCapturedStderr();
        std::string logged = captured_log();
        end_log_capture();
        EXPECT_EQ(done, 0);
        EXPECT_EQ(printed, "");
        EXPECT_NE(logged.find(c.logged), std::string::npos) << logged;
    }
    // The failed write must leave no partial picture under the final name.
    EXPECT_FALSE(file_exists(shot));
}

TEST_F(PngFiles, ImageStreamReadsPpmAndDeltaImagesAsRgb)
{
    // The eight bytes serve twice. As RGBA they are pixels (10, 20, 30) and (50, 60, 70) with
    // alpha dropped, averaging (30, 40, 50); the PPM takes the first six as RGB, averaging (25,
    // 35, 45). Two pixels and one smaller level make nine bytes.
    unsigned char rgba[8] = {10, 20, 30, 40, 50, 60, 70, 80};
    std::string q7 = folder.file("a.q7");
    ASSERT_EQ(write_tool_delta_image(q7.c_str(), rgba, 2, 1, 4), 1);
    std::string ppm = folder.file("a.ppm");
    ASSERT_EQ(write_tool_ppm(ppm.c_str(), rgba, 2, 1), 1);
    std::string pgm = folder.file("a.pgm");
    ASSERT_EQ(write_tool_pgm(pgm.c_str(), rgba, 2, 1), 1);
    struct Case {
        std::string path;
        int ok;
        std::vector<unsigned char> pixels;
    } cases[] = {
        {q7, 1, {10, 20, 30, 50, 60, 70, 30, 40, 50}},
        {ppm, 1, {10, 20, 30, 40, 50, 60, 25, 35, 45}},
        {pgm, 0, {}},
    };
    for (const Case& c : cases) {
        stream* in = stream_open(c.path.c_str(), "rb");
        ASSERT_NE(in, nullptr);
        unsigned char* pixels = nullptr;
        int width = 0, height = 0;
        ASSERT_EQ(read_image_stream(in, &pixels, &width, &height), c.ok) << c.path;
        // The stream stays the caller's to close whether reading worked or not; the pixels exist
        // to be freed only after success.
        stream_close(in);
        if (c.ok) {
            EXPECT_EQ(std::vector<unsigned char>(pixels, pixels + 9), c.pixels);
            free(pixels);
        }
    }
}

TEST_F(PngFiles, RgbaImagesFromEveryKindOfFile)
{
    std::string rgb_png = encode("rgb.png", colour_picture(false, 255), "-force");
    std::string rgba_png = encode("rgba.png", colour_picture(false, 255), "-force", alpha_mask());
    unsigned char rgb[6] = {1, 2, 3, 4, 5, 6};
    std::string q6 = folder.file("a.q6");
    ASSERT_EQ(write_tool_delta_image(q6.c_str(), rgb, 2, 1, 3), 1);

    unsigned char* pixels = nullptr;
    int width = 0, height = 0;
    ASSERT_EQ(load_rgba_image(rgb_png.c_str(), &pixels, &width, &height), 1);
    png_result as_read = read_png_file(rgb_png);
    size_t count = mip_chain_pixels(width, height);
    // Ensures that the loop below stays within the three-channel block, which it walks in step
    // with the four-channel one.
    ASSERT_EQ(count * 3, as_read.pixels.size());
    for (size_t i = 0; i < count; i++) { // every level: the same colour, opaque
        ASSERT_EQ(pixels[i * 4], as_read.pixels[i * 3]);
        ASSERT_EQ(pixels[i * 4 + 2], as_read.pixels[i * 3 + 2]);
        ASSERT_EQ(pixels[i * 4 + 3], 255);
    }
    free(pixels);

    ASSERT_EQ(load_rgba_image(rgba_png.c_str(), &pixels, &width, &height), 1);
    EXPECT_EQ(std::vector<unsigned char>(pixels, pixels + mip_chain_pixels(width, height) * 4),
        read_png_file(rgba_png).pixels);
    free(pixels);

    ASSERT_EQ(load_rgba_image(q6.c_str(), &pixels, &width, &height), 1); // alpha 0 throughout
    // Three pixels of four bytes: the two written and the 1 by 1 level. The averages 2.5, 3.5 and
    // 4.5 are cut down to 2, 3 and 4.
    EXPECT_EQ(std::vector<unsigned char>(pixels, pixels + 12),
        (std::vector<unsigned char>{1, 2, 3, 0, 4, 5, 6, 0, 2, 3, 4, 0}));
    free(pixels);
}

TEST_F(PngFiles, ToolWriterPutsItsTextsBeforeAndAfterTheImage)
{
    std::vector<unsigned char> rgba(5 * 3 * 4);
    // The factor 53 is odd, so the 60 bytes are all different and a misplaced one shows. The
    // three-channel case reads the first 45 of them as RGB.
    for (size_t i = 0; i < rgba.size(); i++)
        rgba[i] = (unsigned char)(i * 53 + 11);
    struct Case {
        int channels;
        const char* before;
        const char* after;
        // The string is compared whole, so this small picture must have its image data in a single
        // chunk.
        const char* order; // text (T) and image data (I) chunks in the file
        const char* text;
    } cases[] = {
        {4, "[compress]", "[mip_max_alpha]", "TIT", "[compress][mip_max_alpha]"},
        {3, nullptr, "late", "IT", "late"},
        {4, nullptr, nullptr, "I", nullptr},
    };
    for (const Case& c : cases) {
        std::string path = folder.file("tool/out.png");
        ASSERT_EQ(
            write_tool_png(path.c_str(), rgba.data(), 5, 3, c.channels, c.before, c.after), 1);
        std::string order;
        for (const png_chunk& chunk : split_chunks(read_whole_file(path)))
            if (chunk.type == "tEXt" || chunk.type == "IDAT")
                order += chunk.type == "tEXt" ? 'T' : 'I';
        EXPECT_EQ(order, c.order);
        // netpbm's decoder sees the pixels that were written.
        int maxval = 0;
        std::vector<int> decoded = decode_with_netpbm(folder, path, &maxval);
        // The decoder gives colour without alpha: 5 * 3 pixels of three samples, whatever the
        // channel count.
        ASSERT_EQ(decoded.size(), 5u * 3 * 3);
        // i / 3 is the pixel and i % 3 the colour within it. With four channels sample 4 is pixel
        // 1, green, and compares with byte 5, stepping over the first alpha.
        for (size_t i = 0; i < decoded.size(); i++)
            ASSERT_EQ(decoded[i], rgba[i / 3 * c.channels + i % 3]) << i;

        png_result r = read_png_file(path);
        ASSERT_EQ(r.ok, 1);
        ASSERT_EQ(r.channels, c.channels);
        EXPECT_EQ(r.has_text, c.text != nullptr);
        if (c.text) {
            EXPECT_EQ(r.text, c.text);
        }
        std::vector<unsigned char> level0(rgba.begin(), rgba.begin() + 15 * c.channels);
        // The maximum-alpha flag is expected only where the text names it, here from the chunk
        // behind the image. "[compress]" and "late" leave the chain as it is.
        EXPECT_EQ(r.pixels,
            chain_of(
                level0, 5, 3, c.channels, c.text && strstr(c.text, "[mip_max_alpha]") ? 1 : 0));
    }
}

// Every resource loader fed cut, flipped and swollen variants of a valid file: it refuses or
// gives a finite, bounded result, and never crashes, reads out of bounds or hangs.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include <zlib.h>

#include "resources/file_index.h"
#include "resources/image.h"
#include "resources/mesh.h"
#include "resources/png_image.h"
#include "resources/stream.h"
#include "resources/stream_scanf.h"
#include "resources/texture_cache.h"
#include "support/data_folders_fixture.h"
#include "support/file_fixture.h"
#include "support/hostile_bytes.h"
#include "support/log_capture.h"
#include "support/texture_fixture.h"
#include "tools/saf_writer.h"
#include "tools/scram_writer.h"
#include "tools/write_images.h"

namespace {

const int cases_per_format = 300;
// More than any game file holds; a result beyond it came from a number the loader trusted.
const uint32_t most_stream_bytes = 1u << 24;
const int most_image_side = 1 << 14;

std::string data_file(const char* name)
{
    return read_test_file(std::string(TARNEL_DATA_DIR "/") + name);
}

std::string gzip_bytes(const std::string& plain)
{
    z_stream z = {};
    // A window_bits value of 31 is 15 for the largest window plus 16 for a gzip header and
    // trailer.
    deflateInit2(&z, 9, Z_DEFLATED, 31, 8, Z_DEFAULT_STRATEGY);
    // The output is larger than deflateBound asks for, so the single deflate call with Z_FINISH
    // can complete. The string is cut to the real length afterwards.
    std::string out(deflateBound(&z, plain.size()) + 32, '\0');
    z.next_in = (Bytef*)plain.data();
    z.avail_in = (uInt)plain.size();
    z.next_out = (Bytef*)&out[0];
    z.avail_out = (uInt)out.size();
    deflate(&z, Z_FINISH);
    out.resize(z.total_out);
    deflateEnd(&z);
    return out;
}

// Reads the whole stream, bounded; the byte count.
uint32_t drain(const char* name)
{
    // A refused open counts as 0 bytes and so passes the callers' limit, because refusing a
    // damaged file is a valid outcome.
    stream* in = stream_open(name, "rb");
    if (!in)
        return 0;
    char buffer[4096];
    uint32_t total = 0;
    int got;
    // The limit also ends the loop, so a stream that never runs dry cannot hang the test.
    while ((got = stream_read(in, buffer, sizeof buffer)) > 0 && total < most_stream_bytes)
        total += (uint32_t)got;
    stream_close(in);
    return total;
}

void expect_sane_image(int loaded, const unsigned char* pixels, int width, int height)
{
    // A refusal passes, and only a claimed success is held to the limits. The checks are not
    // fatal, so the caller still reaches its free calls.
    if (loaded) {
        EXPECT_NE(pixels, nullptr);
        EXPECT_GT(width, 0);
        EXPECT_GT(height, 0);
        EXPECT_LE(width, most_image_side);
        EXPECT_LE(height, most_image_side);
    }
}

// A null model, which is a refusal, passes because the loop does not run. A failed ASSERT leaves
// only this function; run notices it through HasFatalFailure and stops.
void expect_sane_model(const mesh* model)
{
    for (const mesh* piece = model; piece; piece = piece->next_piece) {
        ASSERT_GE(piece->vertex_count, 0);
        ASSERT_GE(piece->triangle_count, 0);
        for (int i = 0; i < piece->triangle_count * 3; i++) {
            ASSERT_GE(piece->triangles[i], 0);
            // Each index selects a vertex in positions, so one equal to vertex_count would already
            // read past the end. With no vertices, any triangle fails here.
            ASSERT_LT(piece->triangles[i], piece->vertex_count);
        }
        for (int i = 0; i < piece->vertex_count * 3; i++)
            ASSERT_TRUE(std::isfinite(piece->positions[i]));
    }
}

// One kind of input: a valid sample, the name it is stored under and the loader to try. The tables
// below fill it by position, so the order of the fields matters.
struct format {
    const char* name;
    std::string valid;
    const char* file; // written into the data folder, then loaded as "@" + file
    // Passed on to hostile_variants along with the sample. Some binary formats, such as the
    // archive, set it too.
    bool text;
    std::function<void(const std::string& file)> load;
};

class hostile_input : public testing::Test {
  protected:
    void SetUp() override { folders = use_test_folders(); }
    void TearDown() override
    {
        empty_texture_caches();
        empty_model_cache();
        reset_file_index();
    }
    // Writes each variant under the same name, loads it and clears what the load left behind. The
    // seed fixes the variants, so a failing case can be found again by format name and k.
    void run(const format& f, uint32_t seed)
    {
        SCOPED_TRACE(f.name);
        // Variants of an empty sample would exercise nothing, so a missing sample must not pass
        // quietly.
        ASSERT_FALSE(f.valid.empty());
        std::vector<std::string> variants =
            hostile_variants(f.valid, seed, cases_per_format, f.text);
        // The untouched sample goes first: k = 0 in a failure message means the valid file, and k
        // = 1 the first variant.
        variants.insert(variants.begin(), f.valid);
        for (size_t k = 0; k < variants.size(); k++) {
            SCOPED_TRACE(k);
            write_test_file(folders.data + f.file, variants[k]);
            // The index describes the folder's contents, archive members included, so it has to be
            // dropped after the write or it could still list those of the variant before.
            reset_file_index();
            f.load(std::string("@") + f.file);
            // All variants share one name, so a cached result would let the next load succeed
            // without reading the new bytes.
            empty_texture_caches();
            empty_model_cache();
            // An ASSERT that fails inside the loader returns only from that callback. Without this
            // check the loop would go on through the remaining variants.
            if (HasFatalFailure())
                return;
        }
    }
    test_folders folders;
};

auto streamed = [](const std::string& name) { EXPECT_LE(drain(name.c_str()), most_stream_bytes); };

TEST_F(hostile_input, archives_compressed_and_enciphered_streams)
{
    std::string text = data_file("tracks/riverside/statues");
    std::string image = data_file("haybale.png");
    saf_member members[] = {{"a/statues", text.data(), text.size()},
        {"b.png", image.data(), image.size()}, {"c.gz", nullptr, 0}};
    std::string gz = gzip_bytes(text);
    // The members hold plain pointers, so text, image and gz must stay alive and unchanged until
    // the archive has been written.
    members[2].data = gz.data();
    members[2].size = gz.size();
    std::string archive_path = temporary_path("valid.saf");
    ASSERT_EQ(write_saf_archive(archive_path.c_str(), members, 3), 1);
    std::string archive = read_test_file(archive_path);

    // Ignores the name it is given: the archive is not read as a stream itself but through the
    // index, one member after another.
    auto every_member = [](const std::string&) {
        ASSERT_TRUE(build_file_index());
        const char* const* names = list_data_files();
        // The list may be null and ends with a null entry. The cap of 64 keeps a damaged archive
        // that lists a great many names from slowing the test.
        for (int i = 0; names && names[i] && i < 64; i++) {
            char line[256];
            // The text is not checked. The call is there to run the description over damaged
            // entries with a bounded buffer.
            describe_data_file(i, line, sizeof line);
            EXPECT_LE(drain((std::string("@") + names[i]).c_str()), most_stream_bytes);
        }
        // Asks for the member c.gz without its suffix, so that it is inflated out of the archive,
        // whatever names the list gave.
        EXPECT_LE(drain("@c"), most_stream_bytes);
    };
    // The suffixes name the layers from the inside out: s.txt.gz.scram is compressed first and
    // enciphered second.
    format formats[] = {
        {"saf", archive, "z.saf", true, every_member},
        {"gzip", gzip_bytes(text), "s.txt.gz", false, streamed},
        {"scram", encipher_scram(text.data(), text.size()), "s.txt.scram", false, streamed},
        {"gzip scram", encipher_scram(gz.data(), gz.size()), "s.txt.gz.scram", false, streamed},
    };
    uint32_t seed = 1;
    for (const format& f : formats)
        run(f, seed++);
}

TEST_F(hostile_input, formatted_input_over_garbage)
{
    // Joins readable numbers and binary image bytes, so the conversions meet both matching input
    // and garbage.
    std::string text = data_file("tracks/riverside/timing_gates") + data_file("haybale.png");
    std::vector<std::string> variants = hostile_variants(text, 7, cases_per_format, true);
    const char* const formats[] = {
        "%d %f %s", "%h %c", "%15s %d,%d", "%f%f%f%f", " [%d] %*s %99[^\n]"};
    for (const std::string& bytes : variants) {
        for (const char* spec : formats) {
            stream* in = open_text_stream(bytes);
            ASSERT_NE(in, nullptr);
            int32_t a = 0;
            float b = 0;
            // Large enough for the longest bounded conversion, %99[^\n], which writes up to 99
            // characters and a terminator.
            char word[128];
            int16_t h = 0;
            // Each call takes at least one character or fails, so this ends.
            for (size_t calls = 0; calls <= bytes.size() + 1; calls++) {
                int got;
                // The second character of spec only picks the branch; the format that runs is the
                // literal in the call. For example, " [%d] ..." is recognised by its '['.
                if (spec[1] == 'h')
                    got = stream_scanf(in, "%hd %c", &h, word);
                else if (spec[1] == 'f')
                    got = stream_scanf(in, "%f%f%f%f", &b, &b, &b, &b);
                else if (spec[1] == '1')
                    got = stream_scanf(in, "%15s %d,%d", word, &a, &a);
                else if (spec[1] == '[')
                    got = stream_scanf(in, " [%d] %*s %99[^\n]", &a, word);
                else
                    got = stream_scanf(in, "%d %f %15s", &a, &b, word);
                // After a failed match one character is thrown away, so the next call starts past
                // the one that stopped it. Otherwise the same mismatch would repeat until the call
                // limit. A negative result means the end of the input.
                if (got <= 0 && stream_getc(in) < 0)
                    break;
            }
            stream_close(in);
        }
    }
}

TEST_F(hostile_input, images_textures_and_models)
{
    // There is no result to check: a damaged texture only has to be survived.
    auto texture = [](const std::string& name) { load_texture(name.c_str()); };
    auto png = [](const std::string& name) {
        unsigned char* pixels = nullptr;
        int width = 0, height = 0, channels = 0;
        char* text = nullptr;
        int loaded = read_png(name.c_str(), &pixels, &width, &height, &channels, &text);
        expect_sane_image(loaded, pixels, width, height);
        free(pixels);
        free(text);
        uint16_t* samples = nullptr;
        loaded = read_png_grey16(name.c_str(), &samples, &width, &height);
        // The cast serves only the null check; the samples are 16 bits wide and are freed through
        // their own pointer.
        expect_sane_image(loaded, (unsigned char*)samples, width, height);
        free(samples);
    };
    auto netpbm = [](const std::string& name) {
        stream* in = stream_open(name.c_str(), "rb");
        ASSERT_NE(in, nullptr);
        unsigned char* pixels = nullptr;
        int width = 0, height = 0;
        int loaded = read_pgm(in, &pixels, &width, &height);
        stream_close(in);
        expect_sane_image(loaded, pixels, width, height);
        if (loaded)
            free(pixels);
        // The block may just have been freed, and the free after the next read is unconditional,
        // so the old address must not survive until then.
        pixels = nullptr;
        in = stream_open(name.c_str(), "rb");
        char magic[16] = "";
        loaded = 0;
        // Takes at most 15 characters, which with the terminator fill magic exactly. The word is
        // then used up from the stream, so the readers get it as an argument.
        if (stream_scanf(in, "%15s", magic) == 1) {
            // Any word that does not start with Q goes to read_ppm, damaged ones included, so that
            // reader also has to cope with a wrong magic.
            if (magic[0] == 'Q')
                loaded = read_delta_image(magic, in, 4, &pixels, &width, &height);
            else
                loaded = read_ppm(magic, in, &pixels, &width, &height);
        }
        stream_close(in);
        expect_sane_image(loaded, pixels, width, height);
        free(pixels);
        in = stream_open(name.c_str(), "rb");
        loaded = read_image_stream(in, &pixels, &width, &height);
        stream_close(in);
        expect_sane_image(loaded, pixels, width, height);
        // After a refusal pixels may still hold the address freed above, so freeing it without
        // this condition could release the block twice.
        if (loaded)
            free(pixels);
    };
    auto model = [](const std::string& name) {
        mesh* m = read_model_file(name.c_str());
        expect_sane_model(m);
        free_model(m);
    };
    // An image of 4 by 3 with one byte per sample needs exactly the 12 bytes appended here.
    std::string pgm = "P5\n4 3\n255\n" + std::string(12, '\x7f');
    format formats[] = {
        {"png", data_file("haybale.png"), "i.png", false, png},
        {"png texture", data_file("flare.png"), "t.png", false, texture},
        {"P6", data_file("sky-n.ppm"), "p.ppm", true, netpbm},
        {"P3", ppm_text(3, 2, solid_pixels(3, 2, {1, 200, 3})), "p.ppm", true, netpbm},
        {"P5", pgm, "g.pgm", true, netpbm},
        {"Q6", delta_image(4, 4, 3, solid_pixels(4, 4, {9, 80, 7})), "q.img", true, texture},
        {"Q7", delta_image(8, 2, 4, solid_pixels(8, 2, {9, 80, 7, 128})), "q.img", true, netpbm},
        {"LINK", "LINK @t.png\n", "l.png", true, texture},
        {"ANIM1", data_file("flags/green.seq"), "a.seq", true, texture},
        {"qm", data_file("haybale.qm"), "m.qm", true, model},
        {"qm with bones", data_file("rider_body_fp.qm"), "m.qm", true, model},
    };
    write_test_file(folders.data + "t.png", data_file("flare.png"));
    // Counting from 100 keeps these seeds apart from the small ones used by the tests above, and
    // each format gets its own.
    uint32_t seed = 100;
    for (const format& f : formats)
        run(f, seed++);
}

} // namespace

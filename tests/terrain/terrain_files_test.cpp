// Loading a track folder's terrain files, their checks, and writing them back.
#include <gtest/gtest.h>

#include <math.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "platform/folder.h"
#include "resources/png_image.h"
#include "support/file_fixture.h"
#include "support/log_capture.h"
#include "support/terrain_fixture.h"
#include "terrain/terrain_files.h"
#include "terrain/track_loader.h"

namespace {

// Small track folders are built on disk and passed to load_terrain, and the tests check the
// resulting record, the logged messages and the files that write_terrain_files puts out.
// track_folder writes a set that loads as it stands; a test may replace or remove files in it
// before calling load, which returns the outcome together with the log. The values set in its
// constructor are the ones the tests expect back, so the two have to change together. The write
// tests load their output again, or block one file to see that the old set stays.
const int small_dim = 129; // N = 6

// The colon announces raw samples, which follow as 16-bit values with the low byte first, so 1000
// becomes E8 03. A count below the vector's size gives a file that is cut short.
std::string height_file(const char* header, const std::vector<uint16_t>& samples, size_t count)
{
    std::string bytes = header;
    bytes += ':';
    for (size_t k = 0; k < count; k++) {
        bytes += (char)(samples[k] & 0xFF);
        bytes += (char)(samples[k] >> 8);
    }
    return bytes;
}

// The value function is asked once per byte, not per pixel: with three channels, k = 7 is the
// green of the third pixel.
std::string netpbm(
    const char* magic, int width, int height, int channels, const std::function<int(size_t)>& value)
{
    char header[64];
    snprintf(header, sizeof header, "%s\n%d %d\n255\n", magic, width, height);
    std::string bytes = header;
    for (size_t k = 0; k < (size_t)width * height * channels; k++)
        bytes += (char)value(k);
    return bytes;
}

// Each addtile completes the type described before it, which gives three types, numbered 0 to 2.
const char* const three_tile_types =
    "texture @a.png\naddtile\ntexture @b.png\naddtile\ntexture @c.png\naddtile\n";

// A complete small track folder: raw heights, shading, shadows, three tile types, a tile map.
struct track_folder {
    std::string path;
    std::vector<uint16_t> samples;

    track_folder() : path(make_temporary_folder("track")), samples((size_t)small_dim * small_dim, 0)
    {
        // A height is 100 * sample / 65535 over this range, so the first three load as 100, 0 and
        // 50.00076. The fourth lies at x = 5 in the second row, where swapped axes would show.
        samples[0] = 65535;
        samples[1] = 0;
        samples[2] = 32768;
        samples[small_dim + 5] = 1000;
        write("terrain.hf", height_file("6 1 0 100\n", samples, samples.size()));
        // Loading halves these bytes, rounding down: 255 becomes 127 and the 7 at byte 7 becomes
        // 3.
        write("shading.ppm", netpbm("P6", small_dim, small_dim, 3, [](size_t k) {
            return k == 0 ? 255 : (int)(k % 200);
        }));
        // Loading inverts shadows: 255 becomes 0, and the single 0 at byte 1 becomes 255.
        write("shadows.pgm",
            netpbm("P5", small_dim, small_dim, 1, [](size_t k) { return k == 1 ? 0 : 255; }));
        write("tileinfo", three_tile_types);
        // Six levels give 64 tiles a side, and with two samples to a tile that makes 2 * 64 + 1 =
        // 129 samples.
        std::string tiles(64 * 64, '\1');
        // 200 is past the last of the three types, so it loads as 2, the highest valid one.
        tiles[0] = (char)200;
        tiles[1] = 2;
        write("tilemap", tiles);
    }
    void write(const char* name, const std::string& bytes)
    {
        write_whole_file(path + "/" + name, bytes);
    }
    void remove_file(const char* name) { remove((path + "/" + name).c_str()); }
    std::string file(const char* name) { return path + "/" + name; }
};

struct load_result {
    int loaded;
    std::string log;
};

load_result load(test_terrain& t, const std::string& folder)
{
    // The capture surrounds just the load, so messages from building the folder stay out of the
    // log.
    begin_log_capture();
    load_result result;
    result.loaded = load_terrain(t.get(), folder.c_str(), 1);
    result.log = captured_log();
    end_log_capture();
    return result;
}

// The state required after a refused load as well as after a free: null pointers and zero counts,
// so that a further free_terrain finds nothing to release.
void expect_empty(test_terrain& t)
{
    EXPECT_EQ(t->heights, nullptr);
    EXPECT_EQ(t->shading, nullptr);
    EXPECT_EQ(t->shadows, nullptr);
    EXPECT_EQ(t->tile_map, nullptr);
    EXPECT_EQ(t->decals.items, nullptr);
    EXPECT_EQ(t->back_end, 0);
    EXPECT_EQ(t->tile_type_count, 0);
}

TEST(LoadTerrain, ReadsRawSamplesShadingShadowsAndTiles)
{
    track_folder folder;
    test_terrain t(6, 1.0f);
    load_result result = load(t, folder.path);
    ASSERT_EQ(result.loaded, 1) << result.log;
    EXPECT_EQ(t->levels, 6);
    EXPECT_EQ(t->dim, small_dim);
    // 64 tiles, each two samples of spacing 1 wide, make 128.
    EXPECT_EQ(t->world_size, 128.0f);
    EXPECT_EQ(t->tile_size, 2.0f);
    EXPECT_EQ(t->sample_spacing, 1.0f);
    EXPECT_EQ(t->min_height, 0.0f);
    EXPECT_EQ(t->max_height, 100.0f);
    EXPECT_EQ(t.height(0, 0), 100.0f);
    EXPECT_EQ(t.height(1, 0), 0.0f);
    EXPECT_FLOAT_EQ(t.height(2, 0), 50.00076f);
    EXPECT_FLOAT_EQ(t.height(5, 1), 1000 * 100.0f / 65535);
    EXPECT_EQ(t->shading[0], 127);
    EXPECT_EQ(t->shading[7], 7 / 2);
    EXPECT_EQ(t->shadows[0], 0);
    EXPECT_EQ(t->shadows[1], 255);
    EXPECT_EQ(t->tile_type_count, 3);
    EXPECT_EQ(t->tile_map[0], 2);
    EXPECT_EQ(t->tile_map[1], 2);
    EXPECT_EQ(t->tile_map[2], 1);
    EXPECT_EQ(t->decals.items, nullptr);
    EXPECT_EQ(t->decals.count, 0);
    EXPECT_EQ(t->heights_generation, 1);
    EXPECT_EQ(t->modified, 0);
    EXPECT_EQ(t->edit_lock, 0);
    EXPECT_EQ(t->eye_cell[0], -1000000);
}

TEST(LoadTerrain, ShortFilesGiveFullSamplesAndTileTypeZero)
{
    track_folder folder;
    // One hundred whole samples, then a lone low byte.
    folder.write("terrain.hf", height_file("6 1 -10 10\n", folder.samples, 100) + "\x34");
    folder.write("tilemap", std::string(10, '\2'));
    folder.remove_file("shadows.pgm");
    test_terrain t(6, 1.0f);
    ASSERT_EQ(load(t, folder.path).loaded, 1);
    EXPECT_EQ(t.height(0, 0), 10.0f);
    EXPECT_EQ(t.height(99, 0), -10.0f);
    // The missing high byte counts as FF, which gives 0xFF34 = 65332 and a height of about 9.938.
    // Samples missing altogether count as 0xFFFF, the top of the range.
    EXPECT_FLOAT_EQ(t.height(100, 0), -10.0f + 20.0f * 0xFF34 / 65535);
    EXPECT_EQ(t.height(101, 0), 10.0f);
    EXPECT_EQ(t.height(small_dim - 1, small_dim - 1), 10.0f);
    EXPECT_EQ(t->tile_map[9], 2);
    EXPECT_EQ(t->tile_map[10], 0);
    EXPECT_EQ(t->tile_map[64 * 64 - 1], 0);
    // Without a shadow picture the map still exists, filled with 0, the value that white pixels
    // load as.
    for (size_t k = 0; k < (size_t)small_dim * small_dim; k++)
        ASSERT_EQ(t->shadows[k], 0);
}

TEST(LoadTerrain, WithoutSamplesOrPictureTheGroundIsFlatAtTheMinimum)
{
    track_folder folder;
    // There is no colon after this header and no terrain.png in the folder, so no samples are
    // found and the minimum of 5 fills the ground. Spacing 2 makes a tile 4 wide and the world 64
    // * 4 = 256.
    folder.write("terrain.hf", "6 2 5 50\n");
    test_terrain t(6, 1.0f);
    ASSERT_EQ(load(t, folder.path).loaded, 1);
    for (size_t k = 0; k < (size_t)small_dim * small_dim; k++)
        ASSERT_EQ(t->heights[k], 5.0f);
    EXPECT_EQ(t->world_size, 256.0f);
}

TEST(LoadTerrain, TakesSamplesFromTerrainPngRepeatingItsLastRowAndColumn)
{
    track_folder folder;
    // A range of 0 to 65535 makes each height equal to its pixel, so the pixel formula itself is
    // the expected value. With no colon after the header, the samples are taken from the picture.
    folder.write("terrain.hf", "6 1 0 65535\n");
    std::vector<uint16_t> pixels(100 * 100);
    for (int z = 0; z < 100; z++)
        for (int x = 0; x < 100; x++)
            pixels[x + 100 * z] = (uint16_t)(x + 300 * z);
    ASSERT_EQ(write_png_grey16(folder.file("terrain.png").c_str(), pixels.data(), 100, 100), 1);
    test_terrain t(6, 1.0f);
    ASSERT_EQ(load(t, folder.path).loaded, 1);
    struct Case {
        int x, z, px, pz;
    };
    // The picture is 100 wide against 129 samples, so coordinates above 99 stop at 99: sample
    // (120, 3) takes pixel (99, 3), which is 99 + 900 = 999.
    const Case cases[] = {{0, 0, 0, 0}, {5, 7, 5, 7}, {99, 98, 99, 98}, {120, 3, 99, 3},
        {4, 128, 4, 99}, {128, 128, 99, 99}};
    for (const Case& c : cases)
        EXPECT_FLOAT_EQ(t.height(c.x, c.z), (float)(c.px + 300 * c.pz)) << c.x << ", " << c.z;
}

TEST(LoadTerrain, RefusesBadHeightFieldHeaders)
{
    struct Case {
        const char* header;
        const char* message;
    };
    // Size 5 is refused while 6 loads in the other tests. 1e999 is more than a float or double can
    // hold; such a spacing or bound has to be refused before it can spread into the heights.
    const Case cases[] = {
        {"junk", "Bad height field parameters"},
        {"6 1 0", "Bad height field parameters"},
        {"5 1 0 100\n", "Bad height field size 5"},
        {"13 1 0 100\n", "Bad height field size 13"},
        {"40 1 0 100\n", "Bad height field size 40"},
        {"-1 1 0 100\n", "Bad height field size -1"},
        {"6 0 0 100\n", "Bad height field spacing or height range"},
        {"6 -2 0 100\n", "Bad height field spacing or height range"},
        {"6 1e999 0 100\n", "Bad height field spacing or height range"},
        {"6 1 -1e999 100\n", "Bad height field spacing or height range"},
        {"6 1 0 1e999\n", "Bad height field spacing or height range"},
    };
    for (const Case& c : cases) {
        track_folder folder;
        folder.write("terrain.hf", c.header);
        test_terrain t(6, 1.0f);
        load_result result = load(t, folder.path);
        EXPECT_EQ(result.loaded, 0) << c.header;
        EXPECT_NE(result.log.find(c.message), std::string::npos) << c.header << ": " << result.log;
        // The general failure line is logged in addition to the specific reason, so both must be
        // there.
        EXPECT_NE(result.log.find("Error reading heights"), std::string::npos) << c.header;
        expect_empty(t);
    }
}

TEST(LoadTerrain, RefusesMissingAndMisfitFiles)
{
    struct Case {
        const char* what;
        std::function<void(track_folder&)> change;
        const char* message; // null: the folder's path + the file name below
        const char* missing;
    };
    // Each change breaks one thing in a folder that otherwise loads, so the message can be tied to
    // it.
    const Case cases[] = {
        {"no height field", [](track_folder& f) { f.remove_file("terrain.hf"); }, nullptr,
            "terrain.hf"},
        {"no shading", [](track_folder& f) { f.remove_file("shading.ppm"); }, nullptr,
            "shading.ppm"},
        {"wider shading",
            [](track_folder& f) {
                f.write("shading.ppm", netpbm("P6", 130, 129, 3, [](size_t) { return 9; }));
            },
            "Bad shading dimensions (130x129)", nullptr},
        {"smaller doubled shading",
            [](track_folder& f) {
                // The good shading.ppm is still in the folder here. Once shadingx2.ppm exists it
                // is the one used, and its wrong size fails the load with no return to the other.
                f.write("shadingx2.ppm", netpbm("P6", 129, 64, 3, [](size_t) { return 9; }));
            },
            "Bad shading dimensions (129x64)", nullptr},
        {"unreadable shading", [](track_folder& f) { f.write("shading.ppm", "P9 nonsense"); },
            "Error reading shading", nullptr},
        {"taller shadows",
            [](track_folder& f) {
                f.write("shadows.pgm", netpbm("P5", 129, 400, 1, [](size_t) { return 1; }));
            },
            "Bad shadow dimensions (129x400)", nullptr},
        {"unreadable shadows", [](track_folder& f) { f.write("shadows.pgm", "P6 1 1 255\n..."); },
            "Error reading shadows", nullptr},
        {"no tile types",
            [](track_folder& f) { f.write("tileinfo", "texture @a.png\nfriction 1 1\n"); },
            "No tile types in", nullptr},
        {"no tile type file", [](track_folder& f) { f.remove_file("tileinfo"); }, nullptr,
            "texturelist"},
        {"no tile map", [](track_folder& f) { f.remove_file("tilemap"); }, nullptr, "tilemap"},
    };
    for (const Case& c : cases) {
        track_folder folder;
        c.change(folder);
        test_terrain t(6, 1.0f);
        load_result result = load(t, folder.path);
        EXPECT_EQ(result.loaded, 0) << c.what;
        // Without a fixed message the expected text names the file that could not be opened. For a
        // removed tileinfo that is texturelist, the file tried in its place.
        std::string message = c.message ? c.message : "Can't open '" + folder.file(c.missing) + "'";
        EXPECT_NE(result.log.find(message), std::string::npos) << c.what << ": " << result.log;
        expect_empty(t);
        // The refused load has already emptied the record, so freeing it afterwards must change
        // nothing.
        free_terrain(t.get());
        expect_empty(t);
    }
}

TEST(LoadTerrain, PrefersDoubledShadingAndReadsTexturelistWithoutTileinfo)
{
    track_folder folder;
    folder.write("shadingx2.ppm",
        netpbm("P6", small_dim, small_dim, 3, [](size_t k) { return k == 0 ? 200 : 3; }));
    folder.remove_file("tileinfo");
    folder.write("texturelist", "dirt.png\ngrass.png\n");
    test_terrain t(6, 1.0f);
    ASSERT_EQ(load(t, folder.path).loaded, 1);
    // Bytes of shadingx2.ppm are taken as they are: 200 stays 200, where shading.ppm would give
    // 100.
    EXPECT_EQ(t->shading[0], 200);
    EXPECT_EQ(t->shading[1], 3);
    EXPECT_EQ(t->tile_type_count, 2);
    // There are just two types now, so the 200 in the tile map is held to 1.
    EXPECT_EQ(t->tile_map[0], 1);
}

TEST(LoadTerrain, ReadsDecalsAndSkipsThoseWithoutArea)
{
    track_folder folder;
    // The lines take three courses. A zero size or aspect, or an infinite number, skips that decal
    // with a log message; a huge but finite one is pulled in and kept; a line that lacks a number
    // ends the reading. That leaves @mud.png, @far.png and @line.png.
    folder.write("decals",
        "[ 10 20 ] 0.5 4 2 @mud.png\n"
        "[1 2] 0 0 1 @zero_size.png\n"
        "[3 4] 0 2 0 @zero_aspect.png\n"
        "[3 4] 1e999 2 1 @endless_angle.png\n"
        "[3 4] 0 1e999 1 @endless_size.png\n"
        "[3 4] 0 2 -1e999 @endless_aspect.png\n"
        "[1e30 -1e30] 0 1e30 1e30 @far.png\n"
        "[30.5 40.25]   -1.5   3 0.5   @line.png\n"
        "[ 1 2 ] 3 4 @short_line.png\n"
        "[ 5 6 ] 0 1 1 @after_the_end.png\n");
    test_terrain t(6, 1.0f);
    load_result result = load(t, folder.path);
    ASSERT_EQ(result.loaded, 1);
    ASSERT_NE(t->decals.items, nullptr);
    ASSERT_EQ(t->decals.count, 3);
    const decal* d = (const decal*)t->decals.items;
    EXPECT_STREQ(d[0].name, "@mud.png");
    EXPECT_EQ(d[0].x, 10.0f);
    EXPECT_EQ(d[0].z, 20.0f);
    EXPECT_EQ(d[0].angle, 0.5f);
    EXPECT_EQ(d[0].size, 4.0f);
    EXPECT_EQ(d[0].aspect, 2.0f);
    EXPECT_FLOAT_EQ(d[0].sin_angle, sinf(0.5f));
    EXPECT_FLOAT_EQ(d[0].cos_angle, cosf(0.5f));
    // Loading keeps just the name of the picture; no texture or pixels belong to the decal yet.
    EXPECT_EQ(d[0].texture, 0u);
    EXPECT_EQ(d[0].pixels, nullptr);
    // Far and huge values are kept within reach of the terrain.
    EXPECT_STREQ(d[1].name, "@far.png");
    // With a world of 128 the position is held to 256 either way and size * aspect to 512. The
    // factor 1.0001 leaves room for float rounding.
    EXPECT_LE(fabsf(d[1].x), 2 * t->world_size);
    EXPECT_LE(fabsf(d[1].z), 2 * t->world_size);
    EXPECT_LE(fabsf(d[1].size * d[1].aspect), 4 * t->world_size * 1.0001f);
    EXPECT_STREQ(d[2].name, "@line.png");
    EXPECT_EQ(d[2].z, 40.25f);
    for (const char* skipped :
        {"zero_size", "zero_aspect", "endless_angle", "endless_size", "endless_aspect"})
        EXPECT_NE(result.log.find(skipped), std::string::npos) << skipped;
    // Lines behind the broken one are not read at all, so unlike the skipped decals they leave no
    // message.
    EXPECT_EQ(result.log.find("after_the_end"), std::string::npos);
}

TEST(WriteTerrainFiles, WritesWhatLoadsAgainToTheSameTerrain)
{
    track_folder folder;
    folder.write("decals", "[10 20] 0.5 4 2 @mud.png\n[30.5 40.25] -1.5 3 0.5 @line.png\n");
    test_terrain t(6, 1.0f);
    ASSERT_EQ(load(t, folder.path).loaded, 1);
    std::string copy = make_temporary_folder("saved");
    ASSERT_EQ(write_terrain_files(t.get(), copy.c_str()), 1);
    // terrain.hf gets the header alone, without a colon; the samples go into terrain.png, where
    // the loader then looks for them.
    EXPECT_EQ(read_whole_file(copy + "/terrain.hf"), "6 1.000000 0.000000 100.000000\n");
    std::string shading = read_whole_file(copy + "/shading.ppm");
    std::string doubled = read_whole_file(copy + "/shadingx2.ppm");
    std::string header = "P6\n129 129\n255\n";
    ASSERT_EQ(shading.size(), header.size() + 3 * 129 * 129);
    EXPECT_EQ(shading.substr(0, header.size()), header);
    // The stored 127 is doubled to 254 here, so the lowest bit of the original 255 is lost, while
    // shadingx2.ppm keeps the stored byte. Since the loader prefers that file, the shading
    // compared below can match exactly.
    EXPECT_EQ((unsigned char)shading[header.size()], 254);
    EXPECT_EQ((unsigned char)doubled[header.size()], 127);
    // The first tile is saved as 2, the value it was held to on loading, not as the 200 of the
    // source file.
    EXPECT_EQ(
        read_whole_file(copy + "/tilemap"), std::string("\2\2") + std::string(64 * 64 - 2, '\1'));
    EXPECT_EQ(read_whole_file(copy + "/decals"),
        "[10.000000 20.000000] 0.500000 4.000000 2.000000 @mud.png\n"
        "[30.500000 40.250000] -1.500000 3.000000 0.500000 @line.png\n");
    EXPECT_FALSE(file_exists(copy + "/shadows.pgm"));
    EXPECT_FALSE(file_exists(copy + "/tileinfo"));
    // New contents are first written under a name ending in .new, and none of these may remain
    // after a successful save.
    EXPECT_FALSE(file_exists(copy + "/terrain.hf.new"));

    write_whole_file(copy + "/tileinfo", three_tile_types);
    test_terrain again(6, 1.0f);
    ASSERT_EQ(load(again, copy).loaded, 1);
    // These heights came from 16-bit samples over the same range, so they fall on the same steps
    // again and come back exactly.
    for (size_t k = 0; k < (size_t)small_dim * small_dim; k++)
        ASSERT_EQ(again->heights[k], t->heights[k]) << k;
    EXPECT_EQ(memcmp(again->shading, t->shading, 3 * (size_t)small_dim * small_dim), 0);
    EXPECT_EQ(memcmp(again->tile_map, t->tile_map, 64 * 64), 0);
    ASSERT_EQ(again->decals.count, 2);
}

TEST(WriteTerrainFiles, WritesNoDecalsFileForATrackWithout)
{
    track_folder folder;
    test_terrain t(6, 1.0f);
    ASSERT_EQ(load(t, folder.path).loaded, 1);
    std::string copy = make_temporary_folder("saved");
    ASSERT_EQ(write_terrain_files(t.get(), copy.c_str()), 1);
    EXPECT_TRUE(file_exists(copy + "/tilemap"));
    EXPECT_FALSE(file_exists(copy + "/decals"));
}

TEST(WriteTerrainFiles, WritesEqualSamplesAsZerosOverAnEmptyRange)
{
    test_terrain t(6, 2.0f);
    // Equal heights make the range zero, and scaling by maximum minus minimum would divide zero by
    // zero; the samples have to come out as 0.
    t.set_heights([](int, int) { return 7.25f; });
    t->shading = (unsigned char*)calloc(3 * (size_t)small_dim * small_dim, 1);
    std::string copy = make_temporary_folder("flat");
    ASSERT_EQ(write_terrain_files(t.get(), copy.c_str()), 1);
    EXPECT_EQ(read_whole_file(copy + "/terrain.hf"), "6 2.000000 7.250000 7.250000\n");
    uint16_t* samples = nullptr;
    int width = 0, height = 0;
    ASSERT_EQ(read_png_grey16((copy + "/terrain.png").c_str(), &samples, &width, &height), 1);
    EXPECT_EQ(width, small_dim);
    EXPECT_EQ(height, small_dim);
    for (int k = 0; k < width * height; k++)
        ASSERT_EQ(samples[k], 0);
    // read_png_grey16 hands its buffer over to the caller, who frees it.
    free(samples);
}

TEST(WriteTerrainFiles, LeavesTheOldFilesWhenOneCannotBeWritten)
{
    track_folder folder;
    test_terrain t(6, 1.0f);
    ASSERT_EQ(load(t, folder.path).loaded, 1);
    for (int k = 0; k < small_dim * small_dim; k++)
        t->heights[k] += 1.0f;
    // The fixture's terrain.hf carries raw samples while a written one is a bare header, so a
    // replacement would show.
    std::string old_height_file = read_whole_file(folder.file("terrain.hf"));
    // A folder where the new tile map would go cannot be opened as a file.
    ASSERT_TRUE(create_folders(folder.file("tilemap.new").c_str()));
    begin_log_capture();
    EXPECT_EQ(write_terrain_files(t.get(), folder.path.c_str()), 0);
    std::string log = captured_log();
    end_log_capture();
    EXPECT_NE(log.find("Can't open 'tilemap'"), std::string::npos) << log;
    EXPECT_EQ(read_whole_file(folder.file("terrain.hf")), old_height_file);
}

TEST(WriteTerrainFiles, AFileThatCannotBeReplacedPartWayLeavesAllTheOldFiles)
{
    track_folder folder;
    folder.write("decals", "[10 20] 0.5 4 2 @mud.png\n");
    test_terrain t(6, 1.0f);
    ASSERT_EQ(load(t, folder.path).loaded, 1);
    std::string copy = make_temporary_folder("saved");
    ASSERT_EQ(write_terrain_files(t.get(), copy.c_str()), 1);
    // A folder in place of one file in the middle of the set: it can be neither moved aside
    // nor replaced by a file, after the files before it were.
    remove((copy + "/shadingx2.ppm").c_str());
    // The inner folder keeps shadingx2.ppm from being empty: remove can delete an empty folder on
    // some platforms, but not a filled one.
    ASSERT_TRUE(create_folders((copy + "/shadingx2.ppm/inside").c_str()));
    const char* kept[] = {"terrain.hf", "terrain.png", "shading.ppm", "tilemap", "decals"};
    std::vector<std::string> old_files;
    for (const char* name : kept)
        old_files.push_back(read_whole_file(copy + "/" + name));
    for (int k = 0; k < small_dim * small_dim; k++)
        t->heights[k] += 1.0f;
    // With heights, shading and tiles all changed, a height, shading or tile file that was
    // replaced and not put back would differ from its old bytes.
    t->shading[0] ^= 1;
    t->tile_map[0] ^= 1;

    EXPECT_EQ(write_terrain_files(t.get(), copy.c_str()), 0);
    for (size_t i = 0; i < old_files.size(); i++)
        EXPECT_TRUE(read_whole_file(copy + "/" + kept[i]) == old_files[i]) << kept[i];
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(copy))
        names.push_back(entry.path().filename().string());
    // directory_iterator gives no fixed order, hence the sort. The exact list also shows that
    // neither .new files nor files moved aside stay behind; shadingx2.ppm in it is the folder.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names,
        (std::vector<std::string>{
            "decals", "shading.ppm", "shadingx2.ppm", "terrain.hf", "terrain.png", "tilemap"}));
}

TEST(FreeTerrain, ReleasesOnceAndLeavesTheRecordEmpty)
{
    track_folder folder;
    folder.write("decals", "[10 20] 0.5 4 2 @mud.png\n");
    test_terrain t(6, 1.0f);
    ASSERT_EQ(load(t, folder.path).loaded, 1);
    free_terrain(t.get());
    expect_empty(t);
    // The second call finds null pointers, so nothing is released twice.
    free_terrain(t.get());
    expect_empty(t);
}

TEST(ReplaceSuffix, ReplacesOnlyAMatchingEnd)
{
    struct Case {
        const char* name;
        const char* suffix;
        const char* replacement;
        const char* result;
    };
    // Null stands for a suffix that does not match, which includes a name shorter than the suffix,
    // such as png against .png. A name that is all suffix leaves just the replacement, here an
    // empty string.
    const Case cases[] = {
        {"@mud.png", ".png", "_tnorm.png", "@mud_tnorm.png"},
        {"@mud.png", ".ppm", "_tnorm.ppm", nullptr},
        {"png", ".png", "x", nullptr},
        {".png", ".png", "", ""},
    };
    for (const Case& c : cases) {
        char* result = replace_suffix(c.name, c.suffix, c.replacement);
        if (c.result)
            EXPECT_STREQ(result, c.result);
        else
            EXPECT_EQ(result, nullptr);
        // The result is a heap string that belongs to the caller; free also accepts the null of
        // the cases without a match.
        free(result);
    }
}

} // namespace

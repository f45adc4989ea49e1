// Engine sound profiles: class templates, the ".braap" search and lines, pipe taps, and the
// "SOUNDTABLE" reader with its errors and caches.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "bike/engine_sound.h"
#include "bike/sound_table.h"
#include "resources/console.h"
#include "support/bare_rider.h"
#include "support/data_folders_fixture.h"

namespace {

// Checks how load_engine_sound turns a rider's engine class and bike graphics name into an
// engine_profile, and how sound table files end up behind it. Tests write small profile, table and
// sample files into a test data folder, load them into the one shared engine_sound and compare the
// resulting fields. Each load overwrites that object, so a reference to its profile shows only the
// newest load and must be checked before the next one. Tables and samples stay in a cache that the
// fixture empties before and after its tests. The final test runs on the game's own data instead.
engine_sound sound;

// The newest console line.
std::string last_console_line(int back = 0)
{
    // next_line is the slot to be written next, so the newest line is one before it. Adding
    // console_line_count first keeps the index from going negative: with next_line 0 and back 0 it
    // gives the last slot. back must stay below console_line_count.
    return console_ring
        .lines[(console_ring.next_line + console_line_count - 1 - back) % console_line_count];
}

// Sound tables and sample files are cached by name for the run: each test reads its own.
struct profiles : testing::Test {
    test_folders folders;
    void SetUp() override
    {
        folders = use_test_folders();
        // Tables cached before this test could share a name with its files and would then be used
        // in place of them.
        free_sound_tables();
    }
    void TearDown() override { free_sound_tables(); }

    // Loads the sound of a rider of that class whose bike graphics is folder/bike.png, with
    // bike.braap holding text.
    const engine_profile& load_with(const char* engine_class, const std::string& text)
    {
        // The search swaps the .png extension for .braap, so "@bike.png" finds this file. Each
        // call rewrites it, and the new text counts at once because profiles, unlike tables, are
        // read again on every load.
        write_test_file(folders.data + "bike.braap", text);
        // The rider is gone when this function returns; the result refers to the global sound, so
        // it stays valid.
        bare_rider rider(engine_class);
        load_engine_sound(&sound, rider.rider.get(), "@bike.png");
        return sound.profile;
    }
};

TEST_F(profiles, class_templates_without_any_profile)
{
    struct Case {
        const char* engine_class;
        float firings, low, high;
        // Offsets are the ring size 32768 minus the echo delay, so adding one to a ring position
        // and wrapping lands that many samples earlier. A delay of 386 samples is a 5 ft pipe, 135
        // one of about 1.75 ft.
        int band0_offset;
        // Gain of one band: the class's total gain is shared equally among the 16 bands.
        float gain;
        const sound_table* table;
    } cases[] = {
        {"250f", 0.5f, -2.5f, 2.5f, 32768 - 386, -0.85f / 16, &default_four_stroke_table},
        {"450f", 0.5f, -2.5f, 2.5f, 32768 - 386, -0.85f / 16, &default_four_stroke_table},
        {"250", 1.0f, -3.5f, 3.5f, 32768 - 135, -0.75f / 16, &default_two_stroke_table},
        {"125", 1.0f, -3.5f, 3.5f, 32768 - 135, -0.75f / 16, &default_two_stroke_table},
        {"50", 1.0f, -3.5f, 1.5f, 32768 - 135, -0.75f / 16, &default_two_stroke_table},
        {"500", 1.0f, -3.5f, 3.5f, 32768 - 135, -0.75f / 16, &default_two_stroke_table},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.engine_class);
        bare_rider rider(c.engine_class);
        // The test folder has neither a none.braap nor a default file for the class, so the
        // template values remain.
        load_engine_sound(&sound, rider.rider.get(), "@none.png");
        const engine_profile& p = sound.profile;
        EXPECT_EQ(sound.voice, nullptr); // no sound output open
        EXPECT_EQ(p.table, c.table);
        EXPECT_EQ(p.firings_per_revolution, c.firings);
        EXPECT_EQ(p.low_torque, c.low);
        EXPECT_EQ(p.high_torque, c.high);
        EXPECT_EQ(p.minimum_rpm, 1000.0f);
        EXPECT_EQ(p.tap_offsets[0], c.band0_offset);
        EXPECT_FLOAT_EQ(p.tap_gains[15], c.gain);
        EXPECT_EQ(p.bias_count, 1);
        EXPECT_EQ(p.scale_count, 1);
        EXPECT_EQ(p.scale[0], 1.0f);
        // The synthesis starts from its fixed state.
        EXPECT_EQ(sound.write_position, 11025);
        // This start value is the same for every class and is not derived from the rpm: 1000 rpm
        // would be 16.7 Hz at one firing per revolution and 8.3 Hz at half a firing.
        EXPECT_EQ(sound.cycle_frequency, 10.0f);
        EXPECT_EQ(sound.previous_rpm, 1000.0f);
        // An oscillator already points at the table's first cell before anything is synthesised,
        // but with no weight.
        EXPECT_EQ(sound.oscillators[3].samples, c.table->cells[0].samples);
        EXPECT_EQ(sound.oscillators[3].weight, 0.0f);
    }
}

TEST_F(profiles, lines_of_a_profile)
{
    // Finding a profile file clears the template's echo, even when the file holds no pipe line.
    const engine_profile& minrpm = load_with("250f", "minrpm 1500\n");
    EXPECT_EQ(minrpm.minimum_rpm, 1500.0f);
    for (int band = 0; band < pipe_bands; ++band)
        EXPECT_EQ(minrpm.tap_gains[band], 0.0f) << band; // no echo unless asked for

    // A pipe line with only a length spreads the class's gain over all 16 bands, here -0.85 for
    // the four-stroke.
    const engine_profile& pipe = load_with("250f", "pipe 3\n");
    EXPECT_EQ(pipe.tap_offsets[0], 32768 - 231); // 2 x 3 ft x 44100 / 1140.63
    EXPECT_FLOAT_EQ(pipe.tap_gains[7], -0.85f / 16);

    // The arguments are length, spread, gain, first band and last band. With a single band the
    // gain is not divided, and the tap sits at the full length: 2 x 4 ft x 44100 / 1140.63 = 309
    // samples, and 32768 - 309 = 32459.
    const engine_profile& one_band = load_with("250", "pipe 4 1 -0.8 5 5\n");
    EXPECT_EQ(one_band.tap_offsets[5], 32459);
    EXPECT_FLOAT_EQ(one_band.tap_gains[5], -0.8f);
    EXPECT_EQ(one_band.tap_gains[4], 0.0f);
    EXPECT_EQ(one_band.tap_offsets[0], 32768 - 77); // from the reset: 1 ft

    // Text after # is ignored, and bias and scale may be indented. The misspelt, non-finite and
    // overflowing lines must leave their fields alone, which the unchanged bias count, minimum rpm
    // and zero gain below confirm.
    const engine_profile& lines = load_with("250",
        "lowtorque -1   # a comment\n"
        "hightorque 4\n"
        "  bias 10 -10\n"
        "\tscale 1.5 0.5 # 7 8\n"
        "  minrpm 3000\n" // indented: not a minrpm line
        "biasx 5\n"
        "minrpm nan\n"
        "pipe 1e400\n");
    EXPECT_EQ(lines.low_torque, -1.0f);
    EXPECT_EQ(lines.high_torque, 4.0f);
    // The count is asserted first so that a wrong one stops the test before the entries are read.
    ASSERT_EQ(lines.bias_count, 2);
    EXPECT_EQ(lines.bias[0], 10.0f);
    EXPECT_EQ(lines.bias[1], -10.0f);
    ASSERT_EQ(lines.scale_count, 2);
    EXPECT_EQ(lines.scale[1], 0.5f);
    EXPECT_EQ(lines.minimum_rpm, 1000.0f);
    EXPECT_EQ(lines.tap_gains[0], 0.0f);

    // Writes 150 values, 0 to 149. The list holds 100, so the first hundred are kept, the last of
    // them 99, and the rest dropped.
    std::string many = "bias";
    for (int i = 0; i < 150; ++i)
        many += " " + std::to_string(i);
    const engine_profile& long_bias = load_with("250", many + "\nscale\n");
    EXPECT_EQ(long_bias.bias_count, 100);
    EXPECT_EQ(long_bias.bias[99], 99.0f);
    ASSERT_EQ(long_bias.scale_count, 1); // an empty scale line leaves the default
    EXPECT_EQ(long_bias.scale[0], 1.0f);
}

TEST_F(profiles, pipe_taps_fall_quadratically_over_the_bands)
{
    // Starts from zeros so that only set_pipe_filter can have filled the taps.
    engine_profile profile = {};
    set_pipe_filter(&profile, 5.0f, 0.91820717f, -0.85f, 0, 15);
    // From twice the length to twice (length - spread).
    EXPECT_EQ(profile.tap_offsets[0], 32768 - int(2 * 5.0 * 44100 / 1140.63));
    // The shortest path is 5 - 0.918 = 4.082 ft, a delay of 315 samples against 386 for band 0. A
    // shorter delay means a larger offset, so the offsets rise with the band.
    EXPECT_EQ(profile.tap_offsets[15], 32768 - int(2 * 44100 * (5.0 - 0.91820717) / 1140.63));
    for (int band = 1; band < 16; ++band)
        EXPECT_GT(profile.tap_offsets[band], profile.tap_offsets[band - 1]);
    // Clamped bands, and values that would leave the ring or poison it.
    set_pipe_filter(&profile, 1e30f, 1.0f, NAN, 20, -3);
    // The huge length is held to a delay of 32767, which leaves offset 1. Band 20 is taken as 15,
    // and the NaN gain becomes 0, replacing the value from the first call.
    EXPECT_EQ(profile.tap_offsets[15], 1);
    EXPECT_EQ(profile.tap_gains[15], 0.0f);
    set_pipe_filter(&profile, -50.0f, 1.0f, 1.0f, -4, 0);
    // A negative length gives a delay of zero, so the offset is the whole ring; band -4 is taken
    // as 0.
    EXPECT_EQ(profile.tap_offsets[0], 32768);
    set_pipe_filter(&profile, INFINITY, INFINITY, 1.0f, 3, 3);
    // Infinity minus infinity is not a number, so this input has no usable delay and ends at zero
    // delay, unlike the huge finite length above.
    EXPECT_EQ(profile.tap_offsets[3], 32768);
}

TEST_F(profiles, search_drops_name_parts_then_takes_the_class_default)
{
    // Only the shortest name exists: the search tries yz-red-2, then yz-red, then yz. It wins over
    // the class default, as 1234 instead of 2500 shows.
    write_test_file(folders.data + "bikes/yz.braap", "minrpm 1234\n");
    write_test_file(folders.data + "default250.braap", "minrpm 2500\n");
    bare_rider rider("250");
    load_engine_sound(&sound, rider.rider.get(), "@bikes/yz-red-2.png");
    EXPECT_EQ(sound.profile.minimum_rpm, 1234.0f);

    // Names that must miss yz.braap and fall through to default250.braap. Without an extension the
    // name parts are not tried, so even yz-red-2 ends at the default.
    struct Case {
        const char* name;
        float minimum_rpm;
    } defaults[] = {
        {"bikes/kx-green.png", 2500}, // no kx profile
        {"bikes.v2/yz", 2500},        // the dot is not in the file name
        {"bikes/yz-red-2", 2500},     // no extension at all
    };
    for (const Case& c : defaults) {
        load_engine_sound(&sound, rider.rider.get(), (std::string("@") + c.name).c_str());
        EXPECT_EQ(sound.profile.minimum_rpm, c.minimum_rpm) << c.name;
    }
    // Without a name, the rider's own bike graphics; without those, the class default.
    load_engine_sound(&sound, rider.rider.get(), nullptr);
    EXPECT_EQ(sound.profile.minimum_rpm, 2500.0f);
    // A class without a default file keeps the template.
    bare_rider other("125");
    load_engine_sound(&sound, other.rider.get(), "@bikes/kx.png");
    EXPECT_EQ(sound.profile.minimum_rpm, 1000.0f);
    // The echo gain is still there because no file was read; reading one would have cleared it to
    // 0.
    EXPECT_EQ(sound.profile.tap_gains[0], -0.75f / 16);
}

// Packs the values as signed 16-bit little-endian samples: -32768 is 0x8000 and becomes the bytes
// 00 80.
std::string raw_samples(std::initializer_list<int> values)
{
    std::string bytes;
    for (int v : values) {
        // Going through uint16_t makes the shift below bring in zeros rather than copies of the
        // sign bit.
        uint16_t word = uint16_t(int16_t(v));
        bytes.push_back(char(word & 0xff));
        bytes.push_back(char(word >> 8));
    }
    return bytes;
}

TEST_F(profiles, sound_table_cells_and_remaps)
{
    // Four samples take eight bytes; the added "x" is a ninth that must not count as a sample.
    write_test_file(folders.data + "cyl.raw", raw_samples({-32768, 32767, 0, 16384}) + "x");
    write_test_file(folders.data + "cyl2.raw", raw_samples({1000, 2000}));
    std::string table = folders.data + "engine.table";
    // After the size come the row values, the column values and the cells row by row. A cell is a
    // remap list ended by -1, a cycle count and a sample file, so cells[2] is row 1, column 0. The
    // count 4.9 is cut to 4.
    write_test_file(table,
        "SOUNDTABLE 2 2\n2000 8000\n0 1\n"
        "3 1 -1 4 @cyl.raw\n"
        "7 -1 4.9 @cyl.raw\n"
        "-1 1 @cyl2.raw\n"
        "-1 2 @cyl2.raw\n");
    // The extra blanks around the file name must be trimmed, or the stored name would not match
    // the path.
    const engine_profile& profile = load_with("250f", "soundtable  " + table + "  \n");
    const sound_table* loaded = profile.table;
    ASSERT_NE(loaded, nullptr);
    ASSERT_STREQ(loaded->name, table.c_str());
    ASSERT_EQ(loaded->rows, 2);
    ASSERT_EQ(loaded->columns, 2);
    const sound_table_cell* cells = loaded->cells;
    ASSERT_EQ(cells[0].remap_count, 2);
    EXPECT_EQ(cells[0].remap[0], 3);
    EXPECT_EQ(cells[0].remap[1], 1);
    EXPECT_EQ(cells[0].cycle_count, 4);
    ASSERT_EQ(cells[1].remap_count, 1);
    EXPECT_EQ(cells[1].remap[0], 3); // 7 mod 4
    EXPECT_EQ(cells[1].cycle_count, 4);
    // A list holding just the -1 terminator means no remapping and is stored as null.
    EXPECT_EQ(cells[2].remap, nullptr);
    EXPECT_EQ(cells[3].cycle_count, 2);
    EXPECT_EQ(cells[3].row_value, 8000.0f);
    EXPECT_EQ(cells[3].column_value, 1.0f);
    EXPECT_EQ(cells[1].row_value, 2000.0f);
    // Samples: s / 32768, the odd byte dropped, one copy per file name.
    ASSERT_EQ(cells[0].sample_length, 4);
    EXPECT_EQ(cells[0].samples[0], -1.0f);
    EXPECT_EQ(cells[0].samples[1], 32767.0f / 32768);
    EXPECT_EQ(cells[0].samples[3], 0.5f);
    // Comparing pointers, not contents, proves that cells naming the same file share one buffer.
    EXPECT_EQ(cells[0].samples, cells[1].samples);
    EXPECT_EQ(cells[2].samples, cells[3].samples);
    // The oscillators must follow the newly loaded table rather than stay on the class's built-in
    // one.
    EXPECT_EQ(sound.oscillators[0].samples, cells[0].samples);

    // A second rider with the same table does not read the file again.
    std::remove(table.c_str());
    // With the file deleted, only the cache can supply the table, and it returns the very same
    // object.
    EXPECT_EQ(load_with("250f", "soundtable " + table + "\n").table, loaded);

    // The shutdown frees every cached table and sample file; the next use reads them anew.
    free_sound_tables();
    // From here on loaded and the profile's table pointer refer to freed memory and must not be
    // followed.
    EXPECT_EQ(sound_tables, nullptr);
    EXPECT_EQ(find_sound_table(table.c_str()), nullptr);
}

TEST_F(profiles, bad_sound_tables_keep_the_previous_table)
{
    write_test_file(folders.data + "cyl.raw", raw_samples({100, 200, 300}));
    // A single byte is not a whole sample, so this file counts as empty.
    write_test_file(folders.data + "empty.raw", "x");
    // Each case has its own file name because tables are cached by name. The huge case multiplies
    // to 10^10 cells, beyond a 32-bit int.
    struct Case {
        const char* name;
        const char* text;
        const char* cell_line; // the console line before "Error reading '<name>'", if any
    } cases[] = {
        {"header.table", "SOUNDTABEL 1 1\n0\n0\n-1 1 @cyl.raw\n", nullptr},
        {"zero.table", "SOUNDTABLE 0 2\n", "(0, 2) Error reading"},
        {"negative.table", "SOUNDTABLE 2 -1\n", "(2, -1) Error reading"},
        {"huge.table", "SOUNDTABLE 100000 100000\n", "(100000, 100000) Error reading"},
        {"rows.table", "SOUNDTABLE 2 1\n1000\n", nullptr},
        {"columns.table", "SOUNDTABLE 1 2\n1000\n0 x\n", nullptr},
        {"remap.table", "SOUNDTABLE 1 2\n0\n0 1\n-1 1 @cyl.raw\n2 x -1 1 @cyl.raw\n",
            "(0, 1) Bad remap entry"},
        {"cycles.table", "SOUNDTABLE 1 1\n0\n0\n-1 0 @cyl.raw\n",
            "(0, 0) Error reading '@cyl.raw'"},
        {"cycles_negative.table", "SOUNDTABLE 1 1\n0\n0\n2 -1 -3 @cyl.raw\n",
            "(0, 0) Error reading '@cyl.raw'"},
        {"missing.table", "SOUNDTABLE 1 1\n0\n0\n-1 1 @missing.raw\n",
            "(0, 0) Error reading '@missing.raw'"},
        {"empty.table", "SOUNDTABLE 1 1\n0\n0\n-1 1 @empty.raw\n",
            "(0, 0) Error reading '@empty.raw'"},
        {"short.table", "SOUNDTABLE 1 1\n0\n0\n-1 1\n", "(0, 0) Error reading"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string path = folders.data + c.name;
        write_test_file(path, c.text);
        const engine_profile& profile = load_with("250", std::string("soundtable ") + path + "\n");
        // The table before the failing line is the template's, so that is the one that must
        // survive.
        EXPECT_EQ(profile.table, &default_two_stroke_table);
        EXPECT_EQ(last_console_line(), "Error reading '" + path + "'");
        if (c.cell_line) {
            // rfind with position 0 can match only at the start, which makes this a prefix test.
            EXPECT_EQ(last_console_line(1).rfind(c.cell_line, 0), 0u) << last_console_line(1);
        }
    }
    // A good table set by an earlier line stays when a later one fails.
    std::string good = folders.data + "good.table";
    write_test_file(good, "SOUNDTABLE 1 1\n0\n0\n-1 1 @cyl.raw\n");
    const engine_profile& profile =
        load_with("250", "soundtable " + good + "\nsoundtable " + folders.data + "zero.table\n");
    // The good table is neither replaced by null nor by the class's built-in table.
    ASSERT_NE(profile.table, nullptr);
    EXPECT_STREQ(profile.table->name, good.c_str());
}

TEST(engine_sound_data, every_class_default_names_a_table_of_the_game_data)
{
    // Leaves the test folders, because the default profiles and tables shipped with the game are
    // what is checked here.
    use_game_data_folders();
    struct Case {
        const char* engine_class;
        const char* table;
    } cases[] = {
        {"450f", "@sounds/four_stroke.soundtable"},
        {"250f", "@sounds/four_stroke.soundtable"},
        {"250", "@sounds/two_stroke.soundtable"},
        {"125", "@sounds/two_stroke.soundtable"},
        {"50", "@sounds/two_stroke.soundtable"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.engine_class);
        bare_rider rider(c.engine_class);
        // No profile matches this bike name, so each class falls back to its default file.
        load_engine_sound(&sound, rider.rider.get(), "bikes/no-such-bike.png");
        ASSERT_NE(sound.profile.table, nullptr);
        EXPECT_STREQ(sound.profile.table->name, c.table);
        EXPECT_EQ(sound.profile.table->rows * sound.profile.table->columns, 6);
        // The template has exactly 1000, so a higher value must come from the default file.
        EXPECT_GT(sound.profile.minimum_rpm, 1000.0f);
        // Reading a file clears the echo, so a gain other than zero means the file has a working
        // pipe line.
        EXPECT_NE(sound.profile.tap_gains[0], 0.0f);
    }
}

} // namespace

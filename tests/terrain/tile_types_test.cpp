// tileinfo and texturelist reading, and the material codes of tile type names.
#include <gtest/gtest.h>

#include <math.h>
#include <string.h>

#include <string>
#include <vector>

#include "resources/stream.h"
#include "support/file_fixture.h"
#include "support/log_capture.h"
#include "support/terrain_fixture.h"
#include "terrain/tile_types.h"

namespace {

// Reads text as a tileinfo file into a fresh terrain; returns the captured log.
std::string read_tileinfo_text(test_terrain& t, const std::string& text)
{
    // Capture starts before the read so that every warning lands in it. The count is cleared so
    // that a second call on the same terrain, as in the 256 tile type test, doesn't rest on what
    // the first one left.
    begin_log_capture();
    t->tile_type_count = 0;
    stream* file = open_text_stream(text);
    EXPECT_NE(file, nullptr);
    EXPECT_EQ(read_tileinfo(t.get(), file), 1);
    stream_close(file);
    // The header is cut off so that tests can compare the warnings as one exact string.
    std::string log = without_log_header(captured_log());
    end_log_capture();
    return log;
}

// The texturelist counterpart of read_tileinfo_text, with the same order of capture, read and
// close. A test that needs only the terrain can ignore the returned log.
std::string read_texturelist_text(test_terrain& t, const std::string& text)
{
    begin_log_capture();
    t->tile_type_count = 0;
    stream* file = open_text_stream(text);
    EXPECT_NE(file, nullptr);
    EXPECT_EQ(read_texturelist(t.get(), file), 1);
    stream_close(file);
    std::string log = without_log_header(captured_log());
    end_log_capture();
    return log;
}

// 2 to the power -20, the speed a point gets when its line gives 0. Places without a point have
// speed 0, so the raised value keeps such a point distinct from an empty place.
const float min_speed = 9.5367432e-07f;

// A friction line holds a value and then its speed; a roll_resist line holds two values and then
// their speed. The points are written out of order on purpose: speeds 8 and 2 must end up in
// places 1 and 0.
TEST(ReadTileinfo, SortsFrictionPointsBySpeedAndFillsThePlacesAfterThem)
{
    test_terrain t(6, 1.0f);
    read_tileinfo_text(t,
        "texture @dirt.png\nfriction 1.2 8\nfriction 0.9 2\nroll_resist 6 20 30\n"
        "roll_resist 4 14 1\nroll_resist 5 16 9\naddtile\n");
    ASSERT_EQ(t->tile_type_count, 1);
    EXPECT_FLOAT_EQ(t->friction_values[0][0], 0.9f);
    EXPECT_FLOAT_EQ(t->friction_speeds[0][0], 2.0f);
    EXPECT_FLOAT_EQ(t->friction_values[0][1], 1.2f);
    EXPECT_FLOAT_EQ(t->friction_speeds[0][1], 8.0f);
    // There are eight places per tile type. Those after the last point hold speed 0 and, for
    // friction, the neutral value 1.
    for (int p = 2; p < 8; p++) {
        EXPECT_EQ(t->friction_speeds[0][p], 0.0f);
        EXPECT_EQ(t->friction_values[0][p], 1.0f);
    }
    // Each row is two values and their speed, in the expected order. The file gives the speeds as
    // 20, 1, 9, so the sort must move each pair of values along with its speed.
    const float rolls[3][3] = {{4, 14, 1}, {5, 16, 9}, {6, 20, 30}};
    for (int p = 0; p < 3; p++) {
        EXPECT_EQ(t->roll_values[0][p][0], rolls[p][0]);
        EXPECT_EQ(t->roll_values[0][p][1], rolls[p][1]);
        EXPECT_EQ(t->roll_speeds[0][p], rolls[p][2]);
    }
    EXPECT_EQ(t->roll_speeds[0][3], 0.0f);
    EXPECT_STREQ(t->tile_texture_names[0], "@dirt.png");
}

// A bare addtile still yields one usable point of each sort, at speed 1, with speed 0 in the place
// after it. It gets no roost, unlike a tile type from a texturelist, which starts with a
// roost_dirt entry.
TEST(ReadTileinfo, GivesDefaultsToATileTypeWithoutLines)
{
    test_terrain t(6, 1.0f);
    read_tileinfo_text(t, "addtile\n");
    ASSERT_EQ(t->tile_type_count, 1);
    EXPECT_EQ(t->friction_values[0][0], 1.0f);
    EXPECT_EQ(t->friction_speeds[0][0], 1.0f);
    EXPECT_EQ(t->friction_speeds[0][1], 0.0f);
    EXPECT_EQ(t->roll_values[0][0][0], 5.0f);
    EXPECT_EQ(t->roll_values[0][0][1], 15.0f);
    EXPECT_EQ(t->roll_speeds[0][0], 1.0f);
    EXPECT_EQ(t->roll_speeds[0][1], 0.0f);
    for (int r = 0; r < 4; r++)
        EXPECT_EQ(t->roost_types[0][r].kind, 0);
    // Listed in the order of the erode_ indices, such as erode_depth, that the parameters are
    // stored under.
    const float erosion[8] = {1, 50, 150, 2, 4, 0.25f, 10, 15};
    for (int e = 0; e < 8; e++)
        EXPECT_EQ(t->erode_params[0][e], erosion[e]);
}

// Out of range and unusable numbers are treated differently. Negative values rise to 0 and a speed
// of 0 rises to min_speed, both without a warning, while a missing, nan or infinite number refuses
// the whole line.
TEST(ReadTileinfo, RaisesValuesAndSpeedsAndRefusesBadPoints)
{
    test_terrain t(6, 1.0f);
    std::string log = read_tileinfo_text(t,
        "friction -1 0\nfriction 2\nfriction nan 3\nroll_resist -3 -4 0\n"
        "roll_resist 1 2\nroll_resist 1 2 inf\naddtile\n");
    ASSERT_EQ(t->tile_type_count, 1);
    EXPECT_EQ(t->friction_values[0][0], 0.0f);
    EXPECT_EQ(t->friction_speeds[0][0], min_speed);
    // Speed 0 in the second place shows that the two refused friction lines left no point behind.
    EXPECT_EQ(t->friction_speeds[0][1], 0.0f);
    EXPECT_EQ(t->roll_values[0][0][0], 0.0f);
    EXPECT_EQ(t->roll_values[0][0][1], 0.0f);
    EXPECT_EQ(t->roll_speeds[0][0], min_speed);
    EXPECT_EQ(t->roll_speeds[0][1], 0.0f);
    // Four warnings for four refused lines; the raised lines "friction -1 0" and "roll_resist -3
    // -4 0" add none.
    EXPECT_EQ(log,
        "tileinfo warning: bad friction parameters\ntileinfo warning: bad friction parameters\n"
        "tileinfo warning: bad roll_resist parameters\ntileinfo warning: bad roll_resist "
        "parameters\n");
}

// Nine points of each sort overfill the eight places by one, so each sort warns once. The format
// has no comment lines: '#' is reported like any other unknown word, and reading goes on after it.
TEST(ReadTileinfo, WarnsAboutTooManyPointsAndUnknownLines)
{
    test_terrain t(6, 1.0f);
    std::string text;
    for (int k = 1; k <= 9; k++)
        text += "friction 1 " + std::to_string(k) + "\nroll_resist 1 2 " + std::to_string(k) + "\n";
    text += "# a comment\nerode_depth deep\nerode_radius 7\nbogus 1 2\naddtile\n";
    std::string log = read_tileinfo_text(t, text);
    EXPECT_EQ(log,
        "tileinfo warning: too many friction points\ntileinfo warning: too many roll_resist "
        "points\n"
        "tileinfo warning: Unknown identifier '#'\ntileinfo warning: bad erode_depth\n"
        "tileinfo warning: Unknown identifier 'bogus'\n");
    // Speeds 1 to 8 fill places 0 to 7, and the ninth point is dropped instead of replacing one.
    EXPECT_EQ(t->friction_speeds[0][7], 8.0f);
    // "deep" is no number, so the default 1 stays, while the good erode_radius line after it still
    // counts.
    EXPECT_EQ(t->erode_params[0][erode_depth], 1.0f);
    EXPECT_EQ(t->erode_params[0][erode_radius], 7.0f);
}

// A roost line is a list of key=value words, and quotes around a word let its value hold spaces. A
// bad or unknown parameter costs a warning but not the line.
TEST(ReadTileinfo, ReadsRoostLines)
{
    test_terrain t(6, 1.0f);
    std::string log = read_tileinfo_text(t,
        "roost count=20 \"texture=@big rock.png\" fade_a=-300 r=300 g=-1 slow_angle=0.5\n"
        "roost splash=1 count=abc wobble=3\n"
        "roost\nroost\nroost count=99\naddtile\n");
    ASSERT_EQ(t->tile_type_count, 1);
    const roost_type& first = t->roost_types[0][0];
    EXPECT_EQ(first.kind, roost_dirt);
    EXPECT_EQ(first.count, 20.0f);
    EXPECT_STREQ(first.texture_name, "@big rock.png");
    EXPECT_EQ(first.fade[3], -2);
    EXPECT_EQ(first.fade[0], 0);
    // Colours keep only the low eight bits: 300 becomes 300 - 256 = 44, and -1 becomes 255. The
    // 255 in the third place is the default, as the line gives no blue.
    EXPECT_EQ(first.colour[0], 300 & 0xFF);
    EXPECT_EQ(first.colour[1], 255);
    EXPECT_EQ(first.colour[2], 255);
    EXPECT_EQ(first.slow_angle, 0.5f);
    EXPECT_EQ(first.fast_speed, 64.0f);
    const roost_type& second = t->roost_types[0][1];
    EXPECT_EQ(second.kind, roost_splash);
    // The unreadable count ends up as 0, next to its warning. The texture isn't named on this
    // line, so it has the default name.
    EXPECT_EQ(second.count, 0.0f);
    EXPECT_STREQ(second.texture_name, "@roost.png");
    // The two bare lines fill places 2 and 3. The fifth line is one too many, so its count of 99
    // must not show up here in place of the default 10.
    EXPECT_EQ(t->roost_types[0][3].kind, roost_dirt);
    EXPECT_EQ(t->roost_types[0][3].count, 10.0f);
    EXPECT_EQ(log,
        "tileinfo warning: bad count\ntileinfo warning: unknown roost parameter 'wobble=3'\n"
        "tileinfo warning: too many roost types\n");
}

// Lines describe the tile type that the next addtile finishes, so a line with no addtile after it
// has no effect. Words after addtile on the same line are ignored.
TEST(ReadTileinfo, DropsLinesAfterTheLastAddtileAndStopsAt256TileTypes)
{
    test_terrain t(6, 1.0f);
    read_tileinfo_text(t, "texture @a.png\naddtile more words here\nfriction 0.5 1\n");
    EXPECT_EQ(t->tile_type_count, 1);
    EXPECT_EQ(t->friction_values[0][0], 1.0f);

    // The second read starts again from a count of 0, so name k belongs at index k. Of the 300
    // tile types, the last 44 are dropped.
    std::string text;
    for (int k = 0; k < 300; k++)
        text += "texture @t" + std::to_string(k) + ".png\naddtile\n";
    read_tileinfo_text(t, text);
    EXPECT_EQ(t->tile_type_count, 256);
    EXPECT_STREQ(t->tile_texture_names[255], "@t255.png");
}

// A code is first material * 65536 + second material * 256 + mask, where a material is the index
// of the tile type that has the plain name. A result of -1 means that the name refers to no other
// tile type.
TEST(TileMaterialCode, FollowsTheNameRules)
{
    // The code depends on the whole list, since the parts of a name are looked up in it. index
    // picks the name to be coded.
    struct Case {
        std::vector<const char*> names;
        int index;
        int code;
    };
    // "grass-mud-0001.png" finds grass at 2 and mud at 1 and has mask 1, giving 2 * 65536 + 256 +
    // 1. A mask that isn't four binary digits counts as 0. A second material that isn't found
    // counts as -1 with no mask, which gives -256 after dirt at 0.
    const Case cases[] = {
        {{"dirt.png", "grass.png", "dirt-grass-1100.png", "dirt-alt2.png"}, 0, -1},
        {{"dirt.png", "grass.png", "dirt-grass-1100.png", "dirt-alt2.png"}, 1, -1},
        {{"dirt.png", "grass.png", "dirt-grass-1100.png", "dirt-alt2.png"}, 2, 1 * 256 + 12},
        {{"dirt.png", "grass.png", "dirt-grass-1100.png", "dirt-alt2.png"}, 3, 0},
        {{"dirt.png", "mud.png", "grass.png", "grass-mud-0001.png"}, 3, 2 * 65536 + 1 * 256 + 1},
        {{"dirt.png", "dirt-mud-0110.png"}, 1, -256},
        {{"dirt.png", "grass.png", "dirt-grass-1x00.png"}, 2, 256},
        {{"dirt.png", "grass.png", "dirt-grass-11.png"}, 2, 256},
        {{"dirt.png", "grass.png", "dirt-grass.png"}, 2, -256},
        {{"grass.png", "rock-alt1.png"}, 1, -1},
        {{"/dirt.png", "/grass.png", "/dirt-grass-0001.png"}, 2, -256},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(tile_material_code(c.names[c.index], c.names.data(), (int)c.names.size()), c.code)
            << c.names[c.index];
    }
}

// The reader turns the -1 of a plain name into a material of its own, with the tile type's index k
// as both first and second material.
TEST(ReadTileinfo, SetsMaterialCodesFromTextureNames)
{
    test_terrain t(6, 1.0f);
    read_tileinfo_text(t,
        "texture @dirt.png\naddtile\ntexture @grass.png\naddtile\n"
        "texture @dirt-grass-1100.png\naddtile\ntexture @dirt-alt2.png\naddtile\n"
        "addtile\n");
    ASSERT_EQ(t->tile_type_count, 5);
    // Grass at index 1 gets 65536 + 256. The blend has dirt at 0, grass at 1 and mask 1100, which
    // is 12. The alternative takes over the code of dirt, and the last tile type, which has no
    // texture line, is its own material 4.
    const int codes[5] = {0, 65536 + 256, 256 + 12, 0, 4 * 65536 + 4 * 256};
    for (int k = 0; k < 5; k++)
        EXPECT_EQ(t->material_codes[k], codes[k]) << k;
}

// A line is either a bare name or three numbers and a name. The friction and the two roll values
// are fixed for the tile type, with no points by speed.
TEST(ReadTexturelist, ReadsValuesAndNames)
{
    test_terrain t(6, 1.0f);
    // The text also covers a carriage return, an empty line, a line of spaces and a last line
    // without a newline. The blank ones must make no tile type, so six lines give four.
    read_texturelist_text(
        t, "0.8 4 12 tex/gravel.png\r\n\n   \nstone.png\n0.5 1 nope.png\n1 2 3 last name.png");
    ASSERT_EQ(t->tile_type_count, 4);
    EXPECT_STREQ(t->tile_texture_names[0], "@tex/gravel.png");
    EXPECT_STREQ(t->tile_texture_names[1], "@stone.png");
    // Two numbers aren't enough to be read as values, so the whole line becomes the name and the
    // values are the defaults.
    EXPECT_STREQ(t->tile_texture_names[2], "@0.5 1 nope.png");
    EXPECT_STREQ(t->tile_texture_names[3], "@last name.png");
    struct Expect {
        float friction, touching, pressed;
    };
    const Expect expect[4] = {{0.8f, 4, 12}, {1, 5, 15}, {1, 5, 15}, {1, 2, 3}};
    for (int k = 0; k < 4; k++) {
        // The values are repeated in all eight places, but only the first has a speed. The
        // tileinfo reader differs here: it leaves friction 1 in the places after its points.
        for (int p = 0; p < 8; p++) {
            EXPECT_EQ(t->friction_values[k][p], expect[k].friction);
            EXPECT_EQ(t->roll_values[k][p][0], expect[k].touching);
            EXPECT_EQ(t->roll_values[k][p][1], expect[k].pressed);
            EXPECT_EQ(t->friction_speeds[k][p], p == 0 ? 1.0f : 0.0f);
            EXPECT_EQ(t->roll_speeds[k][p], p == 0 ? 1.0f : 0.0f);
        }
        EXPECT_EQ(t->roost_types[k][0].kind, roost_dirt);
        EXPECT_EQ(t->roost_types[k][1].kind, roost_none);
        EXPECT_EQ(t->erode_params[k][erode_on_speed], 15.0f);
    }
}

TEST(ReadTexturelist, MakesMaterialCodesFromTheNamesWithoutFolders)
{
    test_terrain t(6, 1.0f);
    // Only the part from the last slash on counts for the lookup, and the slash itself stays in
    // it.
    read_texturelist_text(t, "dirt.png\ngrass.png\ndirt-grass-0011.png\nsub/dirt-alt1.png\n");
    ASSERT_EQ(t->tile_type_count, 4);
    // Dirt is at 0 and adds nothing, grass at 1 adds 256, and mask 0011 is 3.
    EXPECT_EQ(t->material_codes[2], 256 + 3);
    // "/dirt-alt1.png" names no "/dirt." tile type, so it is a material of its own.
    EXPECT_EQ(t->material_codes[3], 3 * 65536 + 3 * 256);
}

} // namespace

// Billboards, statues and flaggers: their colour prefixes, headings, shapes and names, the files
// that hold them and writing those back.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>

#include "resources/mesh.h"
#include "support/log_capture.h"
#include "support/track_fixture.h"
#include "terrain/collision_shape.h"
#include "terrain/flaggers.h"
#include "terrain/timing_gates.h"
#include "terrain/track_objects.h"

namespace {

using objects_test = track_records_test;

// One sphere centred 1 above the origin with radius 2, so its farthest point lies 3 from the
// origin.
const char* const one_sphere_shape = "1\n0 1 0\n2 0.5 1000 100\n";

// A prefix counts only as '#', six hex digits and a closing '#'. It then sets the colour and is
// cut from the name: "#ff8000#@sign.png" gives 255, 128, 0 and "@sign.png". Otherwise the
// billboard stays white and the whole text is its name.
TEST_F(objects_test, ColourPrefixesOfBillboardTextures)
{
    struct Case {
        const char* text;
        unsigned char colour[4];
        // Null where the text ends at the prefix, which leaves a coloured billboard without a
        // picture.
        const char* name;
    };
    const Case cases[] = {
        {"#ff8000#@sign.png", {255, 128, 0, 255}, "@sign.png"},
        {"#ff80zz#@sign.png", {255, 255, 255, 255}, "#ff80zz#@sign.png"},
        {"#ff8000#", {255, 128, 0, 255}, nullptr},
        {"#ff8000", {255, 255, 255, 255}, "#ff8000"},
        {"@sign.png", {255, 255, 255, 255}, "@sign.png"},
    };
    for (const Case& c : cases) {
        int i = add_billboard(1, 0, 1, 2, 3, c.text);
        const billboard* b = get_billboard(i);
        EXPECT_EQ(memcmp(b->colour, c.colour, 4), 0) << c.text;
        if (c.name)
            EXPECT_STREQ(b->texture_name, c.name) << c.text;
        else
            EXPECT_EQ(b->texture_name, nullptr) << c.text;
    }
    // The sorting scratch must keep room for two entries per billboard as billboards are added.
    EXPECT_EQ(billboard_sort_scratch.count, 2 * billboard_list.count);
}

// The y given to an object is an offset from the ground below it, not a world height.
TEST_F(objects_test, ObjectsStandOnTheTerrain)
{
    // The ground rises along z. At z 8 it is 1 high, so the offsets 1.5 and -0.5 give 2.5 and 0.5.
    terrain->set_heights([](int, int j) { return 0.25f * j; });
    int b = add_billboard(10, 1.5f, 8, 2, 3, nullptr);
    EXPECT_FLOAT_EQ(get_billboard(b)->y, 1 + 1.5f);
    int s = add_statue(10, -0.5f, 8, 0, nullptr, nullptr, nullptr);
    EXPECT_FLOAT_EQ(get_track_object(s)->y, 1 - 0.5f);
    // Re-seated after the ground changed.
    terrain->set_heights([](int, int) { return 3.0f; });
    // The object keeps its offset of -0.5, so on ground now 3 high it ends at 2.5.
    drop_to_ground(get_track_object(s));
    EXPECT_FLOAT_EQ(get_track_object(s)->y, 2.5f);
    // Level ground leaves the object's local y axis pointing straight up.
    EXPECT_FLOAT_EQ(get_track_object(s)->orientation[4], 1);
}

// A heading of 3.25 or more is no angle but an exponent: the object faces the eye beyond 2 to that
// power in feet, so 4 means 16 feet. Headings of 3 and -7 give distance 0, and 3.25 itself already
// counts as facing.
TEST_F(objects_test, HeadingsFromThreeAndAQuarterFaceTheEye)
{
    struct Case {
        float heading, facing_distance;
    };
    const Case cases[] = {{4.0f, 16}, {3.25f, std::exp2(3.25f)}, {3.0f, 0}, {-7, 0}};
    for (const Case& c : cases) {
        int i = add_statue(5, 0, 5, c.heading, nullptr, nullptr, nullptr);
        EXPECT_FLOAT_EQ(get_track_object(i)->facing_distance, c.facing_distance) << c.heading;
    }
}

TEST_F(objects_test, StatuesTakeTheirModelShapeAndNames)
{
    put("box.shp", one_sphere_shape);
    // Capture has to start before the statues are added, since the warning is logged while they
    // load.
    begin_log_capture();
    // A missing model does not keep the collision shape from loading; the two are independent.
    int with_shape = add_statue(5, 0, 5, 0, "@missing.qm", "@wood.png", "@box.shp");
    int without = add_statue(6, 0, 6, 0, nullptr, "@wood.png", "@nothing.shp");
    std::string log = captured_log();
    end_log_capture();
    const track_object* a = get_track_object(with_shape);
    ASSERT_NE(a->shape, nullptr);
    // Measured from the object's origin: the centre's distance 1 plus the sphere's radius 2.
    EXPECT_FLOAT_EQ(get_shape_radius(a->shape), 3);
    EXPECT_NE(a->shape->master, nullptr); // the object's own copy
    // No model: no texture either, whatever the line names.
    EXPECT_EQ(a->model, nullptr);
    EXPECT_EQ(a->texture, 0u);
    EXPECT_EQ(get_track_object(without)->shape, nullptr);
    EXPECT_NE(log.find("Warning: missing shape file @nothing.shp"), std::string::npos) << log;
    // The names stay as given, so a save keeps what failed to load.
    EXPECT_STREQ(a->model_name, "@missing.qm");
    EXPECT_STREQ(get_track_object(without)->shape_name, "@nothing.shp");
}

TEST_F(objects_test, StatuesFileReadsAndSavesBackUnchanged)
{
    put("box.shp", one_sphere_shape);
    // The word "null" stands for an absent name, and the fourth line is malformed because "zero"
    // is not a number.
    put("t/statues",
        "[ 10 0.5 20 ] 1.5 @box.qm @box.png @box.shp\n"
        "[ 11 0 21 ] 4 null @box.png null\n"
        "[ 12 0 22 ] 0 @box.qm null @box.shp\n"
        "[ 13 0 23 ] zero @box.qm null @box.shp\n"
        "[ 14 0 24 ] 0 @box.qm null @box.shp\n");
    add_statue(1, 0, 1, 0, nullptr, nullptr, nullptr); // a start gate before the statues
    // Saving starts at this index, which keeps the start gate out of the statues file.
    first_track_object = track_object_list.count;
    read_statues("@t/statues");
    // The start gate plus the three statues ahead of the malformed line; the valid fifth line is
    // not reached.
    ASSERT_EQ(track_object_list.count, 4); // the malformed line ends the file
    // Index 0 is the start gate, so the file's second statue sits at 2.
    const track_object* second = get_track_object(2);
    EXPECT_EQ(second->model_name, nullptr);
    EXPECT_STREQ(second->texture_name, "@box.png");
    EXPECT_EQ(second->shape, nullptr);
    ASSERT_EQ(save_statues(), 1);
    std::string saved = read_test_file(folders.user + "t/statues");
    // Numbers come back with six decimals and absent names as "null" again, so the text differs
    // from the input but its values do not.
    EXPECT_EQ(saved,
        "[10.000000 0.500000 20.000000] 1.500000 @box.qm @box.png @box.shp\n"
        "[11.000000 0.000000 21.000000] 4.000000 null @box.png null\n"
        "[12.000000 0.000000 22.000000] 0.000000 @box.qm null @box.shp\n");
    reset_track_lists();
    read_statues("@t/statues");
    // No start gate precedes the statues this time. With the index at 1 the first of them would be
    // left out of the save.
    first_track_object = 0;
    ASSERT_EQ(save_statues(), 1);
    EXPECT_EQ(read_test_file(folders.user + "t/statues"), saved);
}

TEST_F(objects_test, BillboardsFileReadsAndSavesBackUnchanged)
{
    put("t/billboards",
        "[ 1 2 3 ] 4 5 #ff8000#@a.png\n"
        "[ 6 7 8 ] 9 10 @missing.png\n"
        "[ 1 1 1 ] 1 1 #00ff00#\n"
        "[ 2 2 2 ] 2 2 @b.png\n");
    add_billboard(0, 0, 0, 1, 1, nullptr); // a particle before the track's billboards
    first_track_billboard = billboard_list.count;
    read_billboards("@t/billboards");
    // The particle plus all four lines, including the one that has only a colour.
    ASSERT_EQ(billboard_list.count, 5);
    ASSERT_EQ(save_billboards(), 1);
    // Orange with its prefix, white without; a picture that failed to load is still written,
    // a billboard with no picture is not.
    std::string saved = read_test_file(folders.user + "t/billboards");
    EXPECT_EQ(saved,
        "[1.000000 2.000000 3.000000] 4.000000 5.000000 #ff8000#@a.png\n"
        "[6.000000 7.000000 8.000000] 9.000000 10.000000 @missing.png\n"
        "[2.000000 2.000000 2.000000] 2.000000 2.000000 @b.png\n");
}

TEST_F(objects_test, FlaggersReadTheirStandsAndGates)
{
    static gate gates[10];
    // The gates must be in place before reading, because the flaggers' gate numbers are limited by
    // their count.
    gate_list = gates;
    gate_count = 10;
    // The start stand comes first, then the lap stand, then the flaggers. The last line has only
    // three gate numbers and no pictures, so it adds no flagger.
    put("t/flaggers",
        "[ 1 0 1 ] [ 1 2 1 ] 3 4 2\n@s1.png @s2.png @s3.png @s4.png @s5.png\n"
        "[ 5 0 5 ] 2 3 @l1.png @l2.png @l3.png @l4.png\n"
        "[ 9 0 9 ] 2 3 -5 2 99 -1 @calm.png @alert.png\n"
        "[ 8 0 8 ] 2 3 0 1 2 3 @calm.png @alert.png\n"
        "[ 7 0 7 ] 2 3 0 1 2\n");
    read_flaggers("@t/flaggers");
    gate_list = nullptr;
    gate_count = 0;
    EXPECT_EQ(race_start_stand.billboard, 0);
    EXPECT_FLOAT_EQ(race_start_stand.second_point[1], 2);
    EXPECT_FLOAT_EQ(race_start_stand.period, 2);
    EXPECT_EQ(race_lap_stand.billboard, 1);
    ASSERT_EQ(flagger_list.count, 2);
    const flagger* f = static_cast<const flagger*>(flagger_list.items);
    // Billboards are numbered in reading order: start stand 0, lap stand 1, first flagger 2.
    EXPECT_EQ(f[0].billboard, 2);
    // Gate numbers are clamped to -1 up to the last gate: with ten gates, -5 becomes -1 and 99
    // becomes 9, while 2 and -1 pass unchanged.
    EXPECT_EQ(f[0].gates[0], -1);
    EXPECT_EQ(f[0].gates[1], 2);
    EXPECT_EQ(f[0].gates[2], 9);
    EXPECT_EQ(f[0].gates[3], -1);
    EXPECT_EQ(f[1].gates[3], 3);
    EXPECT_FLOAT_EQ(get_billboard(f[1].billboard)->width, 2);
    // Of a flagger's two pictures, the billboard starts with the first.
    EXPECT_STREQ(get_billboard(f[1].billboard)->texture_name, "@calm.png");
}

TEST_F(objects_test, MalformedStartStandGivesNoStandsAndNoFlaggers)
{
    // The second point has two numbers instead of three. The lap stand and flagger after it are
    // well formed, yet reading goes no further.
    put("t/flaggers",
        "[ 1 0 1 ] [ 1 2 ] 3 4 2\n@s1.png @s2.png @s3.png @s4.png @s5.png\n"
        "[ 5 0 5 ] 2 3 @l1.png @l2.png @l3.png @l4.png\n"
        "[ 9 0 9 ] 2 3 1 2 3 4 @calm.png @alert.png\n");
    read_flaggers("@t/flaggers");
    // An index of -1 marks a stand that has no billboard.
    EXPECT_EQ(race_start_stand.billboard, -1);
    EXPECT_EQ(race_lap_stand.billboard, -1);
    EXPECT_EQ(flagger_list.count, 0);
    EXPECT_EQ(billboard_list.count, 0);
}

} // namespace

// The timing_gates file: start positions with their start gates, gates, laps and their
// normalisation, rejected files, and writing it back.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "resources/mesh.h"
#include "resources/angles.h"
#include "support/track_fixture.h"
#include "terrain/timing_gates.h"
#include "terrain/track_loader.h"
#include "terrain/track_objects.h"

namespace {

// Feeds small timing_gates texts to parse_timing_gates and checks the global lists it fills: start
// positions with their start gate objects, gates, and the gate sequence of both laps. A file is
// read in order, from the start lines through the checkpoints to the first and the normal lap.
// Start positions survive when the rest is rejected, while gates and laps are kept or dropped
// together. The last tests write the lists back with save_timing_gates and read the result again.
// As the lists are global, a test that parses more than once calls reset_track_lists in between.
class timing_gates_test : public track_records_test {
  protected:
    void parse(const std::string& text)
    {
        put("t/timing_gates", text);
        parse_timing_gates("@t/timing_gates");
    }
    // Both laps lie back to back in gate_sequence, the first lap's entries and then the normal
    // lap's. The result is a copy, so it can be compared after the lists are reset.
    std::vector<int> entries() const
    {
        return std::vector<int>(
            gate_sequence, gate_sequence + first_lap_entries + normal_lap_entries);
    }
};

// Gates 0 to 2. Each line is a radius, a position and a direction, with values that differ so that
// a mixed up field shows.
const char* const three_gates = "checkpoints:\n"
                                "5 [ 1 2 3 ] [ 1 0 0 ]\n"
                                "6 [ 4 5 6 ] [ 0 0 1 ]\n"
                                "7 [ 7 8 9 ] [ -1 0 0 ]\n";

// An entry of 100000 or more names the gate that is left after taking 100000 off, so 100002 is
// gate 2. It is stored with the 100000 still in it.
TEST_F(timing_gates_test, GatesLapsAndStartPositionsReadAsWritten)
{
    parse(std::string("startinggate:\n"
                      "[ 10 0.5 20 ] 0.25\n"
                      "[ 13 0 20 ] -1 @a.qm @b.png @c.shp\n") +
        three_gates + "firstlap:\n0 1 100002\nnormallap: 1 2\n");
    ASSERT_EQ(start_position_count, 2);
    EXPECT_FLOAT_EQ(start_positions[0].position[1], 0.5f);
    EXPECT_FLOAT_EQ(start_positions[0].heading, 0.25f);
    // Each start position brings one track object, its start gate, and object_index leads to it.
    // Without names on the line the object gets the default startgate files.
    ASSERT_EQ(track_object_list.count, 2);
    const track_object* gate0 = get_track_object(start_positions[0].object_index);
    EXPECT_STREQ(gate0->model_name, "@startgate.qm");
    EXPECT_STREQ(gate0->texture_name, "@startgate.ppm");
    EXPECT_STREQ(gate0->shape_name, "@startgate.shp");
    // The height in a start line ends up as the object's y_offset.
    EXPECT_FLOAT_EQ(gate0->y_offset, 0.5f);
    const track_object* gate1 = get_track_object(start_positions[1].object_index);
    EXPECT_STREQ(gate1->model_name, "@a.qm");
    EXPECT_STREQ(gate1->shape_name, "@c.shp");

    ASSERT_EQ(gate_count, 3);
    EXPECT_FLOAT_EQ(gate_list[1].radius, 6);
    EXPECT_FLOAT_EQ(gate_list[1].position[2], 6);
    EXPECT_FLOAT_EQ(gate_list[2].direction[0], -1);
    EXPECT_EQ(first_lap_entries, 3);
    EXPECT_EQ(normal_lap_entries, 2);
    // Entries of 100000 or more don't end a segment, so "0 1 100002" has three entries but two
    // segments.
    EXPECT_EQ(first_lap_segments, 2);
    EXPECT_EQ(normal_lap_segments, 2);
    EXPECT_EQ(entries(), (std::vector<int>{0, 1, 100002, 1, 2}));
}

TEST_F(timing_gates_test, EntriesAreClampedToTheGates)
{
    // With three gates the last index is 2. 100003 and 250000 become 100002, as the clamp keeps
    // the added 100000; -4 becomes 0, and 99999 and 7 become 2.
    parse(
        std::string(three_gates) + "firstlap:\n0 100003 2 -4 99999\nnormallap:\n100000 250000 7\n");
    EXPECT_EQ(entries(), (std::vector<int>{0, 100002, 2, 0, 2, 100000, 100002, 2}));
    EXPECT_EQ(first_lap_segments, 4); // the negative one ends a segment too
    EXPECT_EQ(normal_lap_segments, 1);
}

// Each case breaks one condition for valid timing: both laps present, at least one gate, a segment
// in each lap, at most 256 entries, the checkpoints keyword, and finite numbers. Each must leave
// no gates and no laps at all, not a part of them.
TEST_F(timing_gates_test, FilesWithoutTimingKeepTheirStartPositions)
{
    struct Case {
        const char* name;
        std::string text;
    };
    // 300 entries in the first lap alone pass the limit of 256.
    std::string many;
    for (int i = 0; i < 300; i++)
        many += "1 ";
    const Case cases[] = {
        {"no normal lap", std::string(three_gates) + "firstlap: 0 1 2\n"},
        {"no first lap", std::string(three_gates) + "normallap: 0 1 2\n"},
        {"no gates", "checkpoints:\nfirstlap: 0\nnormallap: 0\n"},
        {"no segment in a lap", std::string(three_gates) + "firstlap: 0\nnormallap: 100001\n"},
        {"more than 256 entries",
            std::string(three_gates) + "firstlap: " + many + "\nnormallap: 1\n"},
        // The start lines stop at the gate line, which is no keyword.
        {"no checkpoints keyword",
            "[ 1 2 3 ] 0\n5 [ 1 2 3 ] [ 1 0 0 ]\nfirstlap: 0\nnormallap: 0\n"},
        {"an infinite gate",
            "checkpoints:\n1e999 [ 1 2 3 ] [ 1 0 0 ]\nfirstlap: 0\nnormallap: 0\n"},
    };
    for (const Case& c : cases) {
        // Start positions outlive a rejected file, so the lists are cleared to let the counts
        // below belong to this case alone.
        reset_track_lists();
        parse("startinggate:\n[ 1 0 1 ] 0\n" + c.text);
        EXPECT_EQ(gate_count, 0) << c.name;
        EXPECT_EQ(gate_list, nullptr) << c.name;
        EXPECT_EQ(first_lap_entries + normal_lap_entries, 0) << c.name;
        EXPECT_EQ(first_lap_segments + normal_lap_segments, 0) << c.name;
        // The text of that case begins with a start line of its own, which follows the common one
        // and makes two. The name is wrapped in a string to compare characters and not pointers.
        EXPECT_EQ(start_position_count, c.name == std::string("no checkpoints keyword") ? 2 : 1)
            << c.name;
    }
}

// Headings are brought into the half turn to either side of 0: 4.0 becomes about -2.283 and -7
// about -0.717.
TEST_F(timing_gates_test, HeadingsWrapAndStartGatesStandAhead)
{
    parse(std::string("startinggate:\n[ 30 0 40 ] 4.0\n[ 30 0 40 ] -7\n") + three_gates +
        "firstlap: 0\nnormallap: 0\n");
    ASSERT_EQ(start_position_count, 2);
    EXPECT_NEAR(start_positions[0].heading, 4.0f - 2 * pi, 1e-5);
    EXPECT_NEAR(start_positions[1].heading, -7 + 2 * pi, 1e-5);
    for (int i = 0; i < 2; i++) {
        float h = start_positions[i].heading;
        const track_object* g = get_track_object(start_positions[i].object_index);
        EXPECT_FLOAT_EQ(g->heading, h);
        // The gate stands 3 units from the start position, against the sine and cosine of the
        // heading. For the second line, at about -0.717, that is x 31.97 and z 37.74.
        EXPECT_NEAR(g->x, 30 - 3 * std::sin(h), 1e-4);
        EXPECT_NEAR(g->z, 40 - 3 * std::cos(h), 1e-4);
        EXPECT_NEAR(std::hypot(g->x - 30, g->z - 40), 3, 1e-4);
    }
}

// Start lines beyond the limit must still be read past. If reading stopped at the limit, a start
// line would stand where the checkpoints keyword is expected and the timing would be lost.
TEST_F(timing_gates_test, StartLinesPastTheLastPositionLeaveTheGatesReadable)
{
    std::string text = "startinggate:\n";
    for (int i = 0; i < 170; i++)
        text += "[ " + std::to_string(i) + " 0 5 ] 0\n";
    parse(text + three_gates + "firstlap: 0\nnormallap: 0\n");
    EXPECT_EQ(start_position_count, max_start_positions);
    EXPECT_EQ(track_object_list.count, max_start_positions);
    EXPECT_EQ(gate_count, 3);
}

// The first start line uses the default names and the second doesn't, so both forms of a saved
// line are covered. Saved numbers have six decimals, which the values here survive exactly.
TEST_F(timing_gates_test, SavedFileReadsBackUnchanged)
{
    const std::string text = std::string("startinggate:\n[ 10 0.5 20 ] 0.25\n") +
        "[ 13 0 20 ] -1 @a.qm null @startgate.shp\n" + three_gates +
        "firstlap:\n0 1 100002\nnormallap: 1 2\n";
    parse(text);
    ASSERT_EQ(save_timing_gates(), 1);
    std::string saved = read_test_file(folders.user + "t/timing_gates");
    // Position and heading alone where the names are the defaults; all three otherwise.
    EXPECT_NE(saved.find("[10.000000 0.500000 20.000000] 0.250000\n"), std::string::npos) << saved;
    EXPECT_NE(saved.find("] -1.000000 @a.qm null @startgate.shp\n"), std::string::npos) << saved;
    EXPECT_NE(saved.find("firstlap:\n0 1 100002 \nnormallap:\n1 2 \n"), std::string::npos) << saved;

    // Copies are taken because reset_track_lists clears the globals that the second parse is
    // compared with.
    std::vector<gate> gates(gate_list, gate_list + gate_count);
    std::vector<int> laps = entries();
    std::vector<start_position> starts(start_positions, start_positions + start_position_count);
    reset_track_lists();
    parse_timing_gates("@t/timing_gates"); // the per-user folder's copy comes first
    ASSERT_EQ(gate_count, (int)gates.size());
    for (int i = 0; i < gate_count; i++) {
        // Compared byte by byte, as a saved file must bring back the same floats and not just
        // close ones.
        EXPECT_EQ(memcmp(gate_list[i].position, gates[i].position, sizeof(gates[i].position)), 0);
        EXPECT_EQ(
            memcmp(gate_list[i].direction, gates[i].direction, sizeof(gates[i].direction)), 0);
        EXPECT_EQ(gate_list[i].radius, gates[i].radius);
    }
    EXPECT_EQ(entries(), laps);
    ASSERT_EQ(start_position_count, (int)starts.size());
    for (int i = 0; i < start_position_count; i++) {
        EXPECT_EQ(
            memcmp(start_positions[i].position, starts[i].position, sizeof(starts[i].position)), 0);
        EXPECT_EQ(start_positions[i].heading, starts[i].heading);
    }
    // Saving what was read from a saved file must give the same text, so repeated saves don't
    // drift.
    ASSERT_EQ(save_timing_gates(), 1);
    EXPECT_EQ(read_test_file(folders.user + "t/timing_gates"), saved);
}

TEST_F(timing_gates_test, SavingWhereNoFileCanBeMadeSaysSo)
{
    parse(std::string(three_gates) + "firstlap: 0\nnormallap: 0\n");
    // The folder changes only after a good parse, so there are gates to save and the destination
    // alone makes the save fail.
    track_folder = "../outside";
    EXPECT_EQ(save_timing_gates(), 0);
}

} // namespace

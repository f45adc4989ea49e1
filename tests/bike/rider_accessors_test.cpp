// The rider accessors that read more than a field, and choosing robot personalities by name.
#include <gtest/gtest.h>

#include <string>

#include "bike/personality.h"
#include "bike/rider_accessors.h"
#include "bike/rider_state.h"
#include "support/log_capture.h"

namespace {

// Checks two pieces of rider logic that need no physics world, on zeroed rider states: when a
// mishap counts as a fall, and which table row a personality name selects. The last test pins
// values in that table.
TEST(rider_accessors, FallenOnlyUntilFinished)
{
    rider_state rider = {};
    EXPECT_EQ(rider_has_fallen(&rider), 0);
    rider.mishap = 1;
    EXPECT_EQ(rider_has_fallen(&rider), 1);
    rider.finished = 1; // a crash after the finish is no fall
    EXPECT_EQ(rider_has_fallen(&rider), 0);
}

TEST(personalities, ChosenByExactName)
{
    struct Case {
        const char* name;
        int row;
        bool logged;
    };
    // Matching is case-sensitive, so Tester misses row 4. An unknown name logs a message and takes
    // row 1; so does empty, although row 0 bears that name.
    const Case cases[] = {{"alder", 1, false}, {"birch", 2, false}, {"cedar", 3, false},
        {"tester", 4, false}, {"Tester", 1, true}, {"empty", 1, true}, {"", 1, true}};
    for (const Case& c : cases) {
        rider_state rider = {};
        begin_log_capture();
        set_personality(&rider, c.name);
        std::string log = captured_log();
        end_log_capture();
        EXPECT_EQ(rider.personality_index, c.row) << c.name;
        bool logged = log.find(std::string("auto pilot personality '") + c.name +
                          "' not found\n") != std::string::npos;
        EXPECT_EQ(logged, c.logged) << c.name << ": " << log;
    }
}

// Row numbers matter here because riders store an index: inserting or reordering rows changes
// which personality an index means.
TEST(personalities, TableRows)
{
    EXPECT_STREQ(personality_table[0].name, "empty");
    EXPECT_EQ(personality_table[2].near_route_mode, 2);
    EXPECT_EQ(personality_table[2].far_route_mode, 1);
    EXPECT_EQ(personality_table[4].near_route_mode, 3);
    // The f suffix is needed for exact equality, as 0.1f and the double 0.1 differ.
    EXPECT_EQ(personality_table[3].reaction_max, 0.1f);
    EXPECT_EQ(personality_table[1].reaction_min, 0.2f);
    EXPECT_EQ(personality_table[2].gap_limit, 10.0f);
}

} // namespace

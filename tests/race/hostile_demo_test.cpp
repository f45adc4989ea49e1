// Demo files cut, flipped and filled with hostile numbers, played and seeked in: each is refused
// with one log line or plays as far as it is sound, and nothing is written.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "bike/race_clock.h"
#include "race/demo_files.h"
#include "race/race_restart.h"
#include "race/state_history.h"
#include "race/world_step.h"
#include "support/demo_fixture.h"
#include "support/file_fixture.h"
#include "support/hostile_bytes.h"
#include "support/log_capture.h"

namespace {

// Each test builds a valid recording, and play_variants first plays it intact, then overwrites the
// same file with one damaged variant after another. A variant that opens is stepped, sought in and
// closed before the next one is written. All variants share the global demo state and the riders
// left by the intact play, so the tick is set back to 0 before each open.
constexpr int variants_per_file = 150;

class hostile_demo_test : public demo_race_test {
  protected:
    std::string path = temporary_path("hostile.zrdemo");

    // Plays each variant on two history riders standing in slots 0 and 1.
    void play_variants(const std::string& valid, uint32_t seed, bool text)
    {
        write_whole_file(path, valid);
        play(path);
        ASSERT_EQ(slot_kind[0], slot_history_driven);
        ASSERT_EQ(slot_kind[1], slot_history_driven);
        std::set<std::string> files = names_in(user_folder + "demos");
        std::set<std::string> top = names_in(user_folder);
        begin_log_capture();
        for (const std::string& bytes : hostile_variants(valid, seed, variants_per_file, text)) {
            write_whole_file(path, bytes);
            demo.file_to_play = path.c_str();
            race_tick = 0;
            // The captured log keeps growing over the variants, so its earlier length is cut off
            // to count the lines of this open alone.
            std::string before = captured_log();
            int plays = open_demo_for_playback();
            std::string log = captured_log().substr(before.size());
            demo.file_to_play = nullptr;
            if (!plays) {
                ASSERT_EQ(std::count(log.begin(), log.end(), '\n'), 1) << log;
                continue;
            }
            ASSERT_TRUE(demo.rider_count >= 0 && demo.rider_count <= rider_slot_count);
            // The tables are pointed at the two riders known to stand in slots 0 and 1, whatever
            // slots the damaged file named. A variant may hold fewer than two riders, hence the
            // second bound.
            for (int i = 0; i < 2 && i < demo.rider_count; i++)
                demo_rider_tables[i].slot = i;
            play_demo_blocks();
            ASSERT_TRUE(race_tick >= 0 && race_tick <= demo_tick_limit);
            for (int t = 0; t < 12; t++)
                step_world();
            seek_demo(-1);
            seek_demo(0.125);
            step_world();
            close_demo_playback();
        }
        end_log_capture();
        // Both listings were taken after the intact play, so only names added or lost during the
        // variants make a difference.
        EXPECT_EQ(names_in(user_folder + "demos"), files);
        EXPECT_EQ(names_in(user_folder), top);
    }
};

TEST_F(hostile_demo_test, damaged_recordings_are_refused_or_played_as_far_as_they_are_sound)
{
    std::string valid = record_race(160);
    play_variants(valid, 11, false);
    // The header's numbers swapped for huge, negative and non-finite ones.
    parsed_demo file = parse_demo(valid);
    // Cutting at the second block's offset leaves the header and the first block, so the damage
    // cannot land in later blocks.
    play_variants(valid.substr(0, size_t(file.blocks[1].offset)), 12, true);
}

TEST_F(hostile_demo_test, damaged_old_files_are_refused_or_played_as_far_as_they_are_sound)
{
    for (int version : {4, 5}) {
        std::string valid = old_demo_file(version, {"kx125", "yz125"}, 40);
        play_variants(valid, uint32_t(version), false);
        // Seeds 14 and 15 here against 4 and 5 above give each run its own seed.
        play_variants(valid.substr(0, 60), uint32_t(version) + 10, true);
    }
}

} // namespace

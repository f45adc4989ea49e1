// Recording demos on the sample track: the header, the forced first block and the blocks every
// 16 ticks, the history they come from, identical files from one race, the numbered backups,
// the keep-as name and text blocks.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <map>
#include <set>

#include "bike/rider_accessors.h"
#include "race/demo_files.h"
#include "race/net_client.h"
#include "race/net_reliable.h"
#include "race/net_wire.h"
#include "race/race_restart.h"
#include "race/settings.h"
#include "race/state_history.h"
#include "race/world_step.h"
#include "support/data_folders_fixture.h"
#include "support/demo_fixture.h"
#include "support/file_fixture.h"
#include "support/log_capture.h"
#include "support/texture_fixture.h"
#include "terrain/world_clock.h"

namespace {

class demo_recording_test : public demo_race_test {};

TEST_F(demo_recording_test, a_race_records_its_riders_then_blocks_of_four_states_each)
{
    std::string bytes = record_race(200);
    parsed_demo file = parse_demo(bytes);
    ASSERT_GE(file.header_lines.size(), 10u);
    char first[64];
    snprintf(first, sizeof first, "ZR06 2 0 3 %d", race_start_tick);
    EXPECT_EQ(file.header_lines[0], first);
    EXPECT_EQ(file.header_lines[1], "tracks/riverside");
    // The human, then the robot, each with its bike, textures, number and name.
    EXPECT_EQ(file.header_lines[2].substr(0, file.header_lines[2].find('|')), "450sxf(2013)");
    EXPECT_EQ(std::count(file.header_lines[2].begin(), file.header_lines[2].end(), '|'), 4);
    EXPECT_EQ(file.header_lines[3], "999");
    EXPECT_EQ(file.header_lines[4], rider_name_field.buffer);
    EXPECT_EQ(file.header_lines[5], "");
    EXPECT_EQ(file.header_lines[6].substr(0, file.header_lines[6].find('|')),
        rider_bike_name(rider_slots[1]));
    EXPECT_EQ(file.header_lines[7], rider_number(rider_slots[1]));
    EXPECT_EQ(file.header_lines[8], "Roborider");
    EXPECT_TRUE(file.whole);

    // The restart's forced block at tick 0, then one every 16 ticks of 4 states per rider.
    ASSERT_EQ(file.blocks.size(), 1u + 200 / 16);
    for (size_t b = 0; b < file.blocks.size(); b++) {
        const demo_block& block = file.blocks[b];
        EXPECT_EQ(block.type, 1);
        EXPECT_EQ(block.tick, 16 * b);
        ASSERT_EQ(block.payload.size(), b == 0 ? 88u : 352u) << b;
        std::vector<demo_entry> entries = block_entries(block);
        for (size_t i = 0; i < entries.size(); i++) {
            size_t per_rider = b == 0 ? 1 : 4;
            EXPECT_EQ(entries[i].ordinal, int(i / per_rider));
            EXPECT_EQ(entries[i].tick, b == 0 ? 0 : block.tick - 12 + 4 * (i % 4));
        }
    }

    // The file holds what the history holds, byte for byte.
    std::map<std::pair<int, uint32_t>, std::string> in_file;
    for (const demo_block& block : file.blocks)
        for (const demo_entry& e : block_entries(block))
            in_file[{e.ordinal, e.tick}] = e.state;
    for (int s = 0; s < 2; s++) {
        EXPECT_EQ(state_history.unsaved[s], 2); // ticks 196 and 200 wait for the next block
        int kept = 0;
        for (int p = 0; p < history_length; p++) {
            int tick = state_history.tick[s][p];
            if (tick == history_empty_tick || tick > 192)
                continue;
            auto found = in_file.find({s, uint32_t(tick)});
            ASSERT_NE(found, in_file.end()) << s << " " << tick;
            EXPECT_EQ(found->second,
                std::string(reinterpret_cast<const char*>(state_history.state[s][p].bytes), 39));
            kept++;
        }
        EXPECT_EQ(kept, 1 + 192 / 4);
    }
}

TEST_F(demo_recording_test, one_race_recorded_twice_gives_the_same_file)
{
    std::string first = record_race(300);
    std::string second = record_race(300);
    ASSERT_GT(first.size(), 1000u);
    EXPECT_TRUE(first == second);
    // Another race start makes another file.
    EXPECT_FALSE(first == record_race(300, 8));
}

TEST_F(demo_recording_test, numbered_backups_move_up_one_and_a_missing_one_keeps_its_target)
{
    struct Case {
        int backups;
        std::set<std::string> before;
        std::map<std::string, std::string> after; // name: the file it was before, "new" written
    } cases[] = {
        {0, {"default"}, {{"default", "new"}}},
        {1, {"default", "default00"}, {{"default", "new"}, {"default00", "default"}}},
        {3, {"default", "default00", "default01"},
            {{"default", "new"}, {"default00", "default"}, {"default01", "default00"},
                {"default02", "default01"}}},
        // default01 is missing: default02 stays as it was.
        {3, {"default", "default00", "default02"},
            {{"default", "new"}, {"default00", "default"}, {"default01", "default00"},
                {"default02", "default02"}}},
        {-4, {"default"}, {{"default", "new"}}},
    };
    for (const Case& c : cases) {
        std::string folder = user_folder + "demos/";
        std::filesystem::remove_all(folder);
        for (const std::string& name : c.before)
            write_test_file(folder + name + ".zrdemo", name);
        demo_backups = c.backups;
        restart({{0, lineup_robot}});
        open_demo_for_writing();
        close_demo_recording();
        std::set<std::string> names;
        for (const auto& [name, was] : c.after) {
            names.insert(name + ".zrdemo");
            std::string bytes = read_test_file(folder + name + ".zrdemo");
            if (was == "new")
                EXPECT_EQ(bytes.substr(0, 4), "ZR06") << c.backups << " " << name;
            else
                EXPECT_EQ(bytes, was) << c.backups << " " << name;
        }
        EXPECT_EQ(names_in(folder), names) << c.backups;
    }
}

TEST_F(demo_recording_test, a_kept_name_takes_the_recording_when_it_closes)
{
    restart({{0, lineup_robot}});
    open_demo_for_writing();
    strcpy(demo.keep_as, "race1.zrdemo");
    close_demo_recording();
    EXPECT_EQ(demo.keep_as[0], 0);
    EXPECT_FALSE(file_exists(default_demo_path()));
    EXPECT_EQ(read_test_file(user_folder + "demos/race1.zrdemo").substr(0, 4), "ZR06");
    // Only a recording is moved; the name ends with the close all the same.
    write_test_file(default_demo_path(), "old");
    strcpy(demo.keep_as, "race2.zrdemo");
    close_demo_recording();
    EXPECT_EQ(read_test_file(default_demo_path()), "old");
    EXPECT_EQ(demo.keep_as[0], 0);
}

// The per-user folder cannot hold demos: the recording, its backups and its kept name are all
// in the data folder.
TEST_F(demo_recording_test, backups_and_the_kept_name_stay_in_the_folder_of_the_recording)
{
    restart({{0, lineup_robot}});
    test_folders folders = use_test_folders();
    write_test_file(folders.user + "demos", "a file where the folder should be");
    write_test_file(folders.data + "demos/default.zrdemo", "default");
    write_test_file(folders.data + "demos/default00.zrdemo", "default00");
    demo_backups = 3;
    open_demo_for_writing();
    ASSERT_NE(demo.recording, nullptr);
    strcpy(demo.keep_as, "race1.zrdemo");
    close_demo_recording();
    std::string demos = folders.data + "demos/";
    EXPECT_EQ(names_in(demos),
        (std::set<std::string>{"default00.zrdemo", "default01.zrdemo", "race1.zrdemo"}));
    EXPECT_EQ(read_test_file(demos + "default00.zrdemo"), "default");
    EXPECT_EQ(read_test_file(demos + "default01.zrdemo"), "default00");
    EXPECT_EQ(read_test_file(demos + "race1.zrdemo").substr(0, 4), "ZR06");
    EXPECT_EQ(read_test_file(folders.user + "demos"), "a file where the folder should be");
}

// A backup or kept name that cannot move (a folder stands in its place) is logged; a recording
// whose old file cannot be kept is not made, so the old file stays.
TEST_F(demo_recording_test, a_demo_that_cannot_move_is_logged_and_never_overwritten)
{
    restart({{0, lineup_robot}});
    std::string demos = user_folder + "demos/";
    std::filesystem::remove_all(demos);
    write_test_file(demos + "default.zrdemo", "old");
    write_test_file(demos + "default01.zrdemo/inside", "");
    demo_backups = 3;
    write_test_file(demos + "default00.zrdemo", "older");
    begin_log_capture();
    open_demo_for_writing();
    std::string log = captured_log();
    EXPECT_EQ(demo.recording, nullptr);
    EXPECT_NE(log.find("Can't move the demo '" + demos + "default00.zrdemo' to '" + demos +
                  "default01.zrdemo'"),
        std::string::npos)
        << log;
    EXPECT_NE(log.find("the race is not recorded"), std::string::npos) << log;
    EXPECT_EQ(read_test_file(demos + "default.zrdemo"), "old");
    EXPECT_EQ(read_test_file(demos + "default00.zrdemo"), "older");

    std::filesystem::remove_all(demos);
    write_test_file(demos + "race2.zrdemo/inside", "");
    open_demo_for_writing();
    ASSERT_NE(demo.recording, nullptr);
    strcpy(demo.keep_as, "race2.zrdemo");
    close_demo_recording();
    log = captured_log();
    end_log_capture();
    EXPECT_EQ(demo.keep_as[0], 0);
    EXPECT_NE(log.find("Can't move the demo '" + demos + "default.zrdemo' to '" + demos +
                  "race2.zrdemo'"),
        std::string::npos)
        << log;
    EXPECT_EQ(read_test_file(demos + "default.zrdemo").substr(0, 4), "ZR06");
}

// A name with a line feed or '|' would make the header unreadable; it is written without them
// and read back.
TEST_F(demo_recording_test, header_fields_lose_line_feeds_and_bars)
{
    std::string saved = rider_name_field.buffer;
    strcpy(rider_name_field.buffer, "a|b\nc");
    std::string bytes = record_race(40);
    strcpy(rider_name_field.buffer, saved.c_str());
    parsed_demo file = parse_demo(bytes);
    ASSERT_GT(file.header_lines.size(), 4u);
    EXPECT_EQ(file.header_lines[4], "a_b_c");
    demo.file_to_play = nullptr;
    ASSERT_TRUE(open_demo_for_playback());
    EXPECT_EQ(demo.rider_count, 2);
    EXPECT_STREQ(demo_rider_tables[0].name, "a_b_c");
    EXPECT_STREQ(demo_rider_tables[1].name, "Roborider");
}

TEST_F(demo_recording_test, a_text_block_is_shown_when_played)
{
    race_tick = 7;
    restart({{0, lineup_human}}, 3);
    open_demo_for_writing();
    record_demo_block(1);
    race_tick = 5;
    // A chat line from the race server.
    unsigned char datagram[server_reliable_header_size + 11] = {17, 0, 0, 0, 0, reliable_chat};
    memcpy(datagram + server_reliable_header_size, "<Ann> hello", 11);
    handle_reliable_message(datagram, int(sizeof datagram));
    close_demo_recording();
    parsed_demo file = parse_demo(read_test_file(default_demo_path()));
    ASSERT_EQ(file.blocks.size(), 2u);
    EXPECT_EQ(file.blocks[1].type, 2);
    EXPECT_EQ(file.blocks[1].tick, 5u);
    EXPECT_EQ(file.blocks[1].payload, "<Ann> hello");
    EXPECT_TRUE(file.whole);
    // Not recording: nothing is written.
    write_demo_text_block("lost", 4);
    play(default_demo_path());
    EXPECT_EQ(last_console_line(), "<Ann> hello");
}

} // namespace

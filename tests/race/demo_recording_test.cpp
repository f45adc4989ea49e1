// Recording demos on the sample track: the header, the forced first block and the blocks every
// 16 ticks, the history they come from, identical files from one race, the numbered backups,
// the keep-as name and text blocks.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <map>
#include <set>

#include "bike/race_clock.h"
#include "bike/rider_accessors.h"
#include "race/demo_files.h"
#include "race/net_client.h"
#include "race/net_reliable.h"
#include "race/net_wire.h"
#include "race/race_restart.h"
#include "race/settings.h"
#include "race/state_history.h"
#include "race/world_step.h"
#include "resources/console.h"
#include "support/data_folders_fixture.h"
#include "support/demo_fixture.h"
#include "support/file_fixture.h"
#include "support/log_capture.h"
#include "support/texture_fixture.h"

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

    EXPECT_EQ(
        last_console_line(), "Demo not recorded: the backups can't move on (in " + demos + ")");
    end_log_capture();
}

// A kept name that the recording cannot move to (a folder stands there), that another race holds
// in any letter case, or that an older file of an earlier search folder would shadow, keeps the
// race under a free name beside it and says so; the next race leaves it alone. With no free name the line says the race is still the
// default.
TEST_F(demo_recording_test, a_kept_name_that_cannot_be_taken_keeps_the_race_under_a_free_one)
{
    restart({{0, lineup_robot}});
    test_folders folders = use_test_folders();
    std::string user = folders.user + "demos/", data = folders.data + "demos/";
    struct Case {
        const char* what;
        std::vector<std::string> folders; // made below demos/: u... per-user, d... data
        std::vector<std::string> files;
        const char* line;
        const char* kept; // the file holding the race afterwards, in the recording's folder
    } cases[] = {
        {"a folder in the way", {"u:race2.zrdemo"}, {},
            "Demo kept as \"race2-1.zrdemo\", not \"race2.zrdemo\": race2.zrdemo is in the way",
            "u:race2-1.zrdemo"},
        {"the first free name", {"u:race2.zrdemo"}, {"u:race2-1.zrdemo", "u:race2-2.zrdemo.gz"},
            "Demo kept as \"race2-3.zrdemo\", not \"race2.zrdemo\": race2.zrdemo is in the way",
            "u:race2-3.zrdemo"},
        // An earlier race kept under that name is never replaced.
        {"an earlier race of that name", {}, {"u:race2.zrdemo"},
            "Demo kept as \"race2-1.zrdemo\", not \"race2.zrdemo\": race2.zrdemo already holds "
            "another race",
            "u:race2-1.zrdemo"},
        // The file index folds letter case: after a restart only one of the two would be listed.
        {"an earlier race of that name in another letter case", {}, {"u:RACE2.zrdemo"},
            "Demo kept as \"race2-1.zrdemo\", not \"race2.zrdemo\": RACE2.zrdemo already holds "
            "another race",
            "u:race2-1.zrdemo"},
        {"a free name taken in another letter case", {}, {"u:Race2.zrdemo", "u:RACE2-1.zrdemo"},
            "Demo kept as \"race2-2.zrdemo\", not \"race2.zrdemo\": Race2.zrdemo already holds "
            "another race",
            "u:race2-2.zrdemo"},
        // The per-user folder refuses the recording: it goes to the data folder.
        {"an older copy read first", {"u:default.zrdemo"}, {"u:race2.zrdemo"},
            "Demo kept as \"race2-1.zrdemo\", not \"race2.zrdemo\": an older one in the per-user "
            "folder would play first",
            "d:race2-1.zrdemo"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::filesystem::remove_all(user);
        std::filesystem::remove_all(data);
        auto path = [&](const std::string& name) {
            return (name[0] == 'u' ? user : data) + name.substr(2);
        };
        for (const std::string& f : c.folders)
            std::filesystem::create_directories(path(f));
        for (const std::string& f : c.files)
            write_test_file(path(f), "older");
        open_demo_for_writing();
        ASSERT_NE(demo.recording, nullptr);
        strcpy(demo.keep_as, "race2.zrdemo");
        close_demo_recording();
        EXPECT_EQ(last_console_line(), c.line);
        EXPECT_EQ(read_test_file(path(c.kept)).substr(0, 4), "ZR06");
        for (const std::string& f : c.files)
            EXPECT_EQ(read_test_file(path(f)), "older") << f;
        // The next race records beside it and leaves it as it is.
        std::string kept = read_test_file(path(c.kept));
        open_demo_for_writing();
        close_demo_recording();
        EXPECT_EQ(read_test_file(path(c.kept)), kept);
    }

    std::filesystem::remove_all(user);
    std::filesystem::create_directories(user + "race2.zrdemo");
    for (int n = 1; n <= 99; n++)
        write_test_file(user + "race2-" + std::to_string(n) + ".zrdemo", "taken");
    open_demo_for_writing();
    strcpy(demo.keep_as, "race2.zrdemo");
    close_demo_recording();
    EXPECT_EQ(last_console_line(),
        "Demo not kept as \"race2.zrdemo\", still \"default.zrdemo\": "
        "race2.zrdemo is in the way");
    EXPECT_EQ(read_test_file(user + "default.zrdemo").substr(0, 4), "ZR06");
}

// The per-user folder fills part way through a race (no file may grow past a limit that lands
// inside a block, past stdio's 4096-byte buffer): the recording stops at the first failed write
// with one line saying why, and what it got, cut back to its last whole block, is kept under the
// race's kept name, or without one under a free name that the next race leaves alone. It plays as
// far as it goes.
TEST_F(demo_recording_test, a_recording_that_a_full_disk_cuts_short_stops_and_says_so)
{
    constexpr long limit = 9000;
    struct Case {
        const char* keep_as; // "" none
        const char* kept;
        const char* line_end;
    } cases[] = {
        {"cut.zrdemo", "cut.zrdemo", ""},
        {"", "default-1.zrdemo", "; kept as \"default-1.zrdemo\""},
    };
    demo_backups = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kept);
        std::filesystem::remove_all(user_folder + "demos");
        race_tick = 7;
        lineup_codes.fill(0);
        lineup_codes[0] = lineup_human;
        lineup_codes[1] = lineup_robot;
        restart_race(lineup_codes.data(), 0, 1, 0, 3, 0);
        ASSERT_NE(demo.recording, nullptr);
        strcpy(demo.keep_as, c.keep_as);
        launch_rider(rider_slots[0], 25);
        int first_line = console_ring.next_line;
        with_file_size_limit(limit, [] {
            for (int t = 0; t < 800; t++) {
                drive_scripted(t);
                step_world();
            }
        });
        EXPECT_EQ(demo.recording, nullptr);
        EXPECT_EQ(console_ring.next_line, first_line + 1);
        EXPECT_EQ(last_console_line(),
            "Demo recording stopped: File too large (in " + user_folder + "demos/)" + c.line_end);
        EXPECT_FALSE(file_exists(default_demo_path()));
        std::string path = user_folder + "demos/" + c.kept;
        std::string bytes = read_test_file(path);
        EXPECT_LT(bytes.size(), size_t(limit));
        EXPECT_GT(bytes.size(), 4096u);
        parsed_demo file = parse_demo(bytes);
        EXPECT_TRUE(file.whole);
        EXPECT_GE(file.blocks.size(), 5u);
        demo.file_to_play = nullptr;
        play(path);
        EXPECT_EQ(demo.rider_count, 2);
        // The next race, recorded whole, leaves it alone.
        restart({{0, lineup_robot}});
        open_demo_for_writing();
        close_demo_recording();
        EXPECT_EQ(read_test_file(path), bytes);
        EXPECT_EQ(read_test_file(default_demo_path()).substr(0, 4), "ZR06");
    }
}

// The disk is full before the header is written whole: no file is left to be listed or kept,
// under its kept name or a free one, and the earlier races kept as backups stay as they were.
TEST_F(demo_recording_test, a_recording_stopped_before_its_header_is_whole_leaves_no_file)
{
    restart({{0, lineup_robot}});
    std::string demos = user_folder + "demos/";
    struct Case {
        int backups;
        const char* keep_as;
        std::set<std::string> left; // the demos folder afterwards
    } cases[] = {
        {0, "", {"default00.zrdemo"}},
        {0, "race1.zrdemo", {"default00.zrdemo"}},
        {2, "", {"default00.zrdemo", "default01.zrdemo"}},
        {2, "race1.zrdemo", {"default00.zrdemo", "default01.zrdemo"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.backups) + " backups, kept as '" + c.keep_as + "'");
        std::filesystem::remove_all(demos);
        write_test_file(demos + "default00.zrdemo", "the race before");
        if (c.backups > 0)
            write_test_file(demos + "default.zrdemo", "the last race");
        demo_backups = c.backups;
        strcpy(demo.keep_as, c.keep_as);
        int first_line = console_ring.next_line;
        with_file_size_limit(16, [] { open_demo_for_writing(); });
        EXPECT_EQ(demo.recording, nullptr);
        EXPECT_EQ(console_ring.next_line, first_line + 1);
        EXPECT_EQ(last_console_line(), "Demo recording stopped: File too large (in " + demos + ")");
        EXPECT_EQ(names_in(demos), c.left);
        if (c.backups > 0) {
            EXPECT_EQ(read_test_file(demos + "default00.zrdemo"), "the last race");
            EXPECT_EQ(read_test_file(demos + "default01.zrdemo"), "the race before");
        } else {
            EXPECT_EQ(read_test_file(demos + "default00.zrdemo"), "the race before");
        }
        close_demo_recording();
        EXPECT_EQ(names_in(demos), c.left);
    }
}

// Record Demo is on but no folder takes the recording (a file stands where the demos folder
// should be): the race starts unrecorded and says so once at its start; a time trial, which opens
// a recording every lap, says it once.
TEST_F(demo_recording_test, a_race_that_cannot_be_recorded_says_so_at_its_start)
{
    test_folders folders = use_copied_game_data_folders();
    for (const std::string& root : {folders.user, folders.data}) {
        std::filesystem::remove_all(root + "demos");
        write_test_file(root + "demos", "in the way");
    }
    int first_line = console_ring.next_line;
    // The refusals posted since the race began.
    auto refusals = [&] {
        std::vector<std::string> found;
        for (int i = first_line; i != console_ring.next_line; i = (i + 1) % console_line_count)
            if (std::string(console_ring.lines[i]).rfind("Demo not recorded: ", 0) == 0)
                found.push_back(console_ring.lines[i]);
        return found;
    };
    for (int race = 0; race < 2; race++) {
        lineup_codes.fill(0);
        lineup_codes[0] = lineup_robot;
        restart_race(lineup_codes.data(), 0, 1, 0, 3, 0);
        ASSERT_NE(rider_slots[0], nullptr);
        EXPECT_EQ(demo.recording, nullptr);
        EXPECT_EQ(refusals(),
            std::vector<std::string>(
                race + 1, "Demo not recorded: demos is in the way (in " + folders.user + ")"));
    }

    for (const std::string& root : {folders.user, folders.data})
        std::filesystem::create_directories(root + "tracks/riverside/lastlap.zrdemo");
    first_line = console_ring.next_line;
    restart_race(nullptr, 0, 1, 0, 3, 0);
    ASSERT_TRUE(time_trial_active);
    open_demo_for_writing(); // the next lap
    open_demo_for_writing();
    EXPECT_EQ(refusals(),
        std::vector<std::string>{"Demo not recorded: lastlap.zrdemo is in the way (in " +
            folders.user + "tracks/riverside/)"});
}

// The per-user folder cannot hold demos (a file stands where the folder should be): the race is
// recorded in the data folder, and the player is told where and why once a race, though a time
// trial opens a recording every lap.
TEST_F(demo_recording_test, a_recording_past_the_per_user_folder_says_where_once_a_race)
{
    test_folders folders = use_copied_game_data_folders();
    write_test_file(folders.user + "demos", "in the way");
    std::string line = "Recording the demo in " + folders.data +
        "demos/, not in the per-user folder: demos is in the way (in " + folders.user + ")";
    for (int race = 0; race < 2; race++) {
        int mark = console_ring.next_line;
        lineup_codes.fill(0);
        lineup_codes[0] = lineup_robot;
        restart_race(lineup_codes.data(), 0, 1, 0, 3, 0);
        ASSERT_NE(demo.recording, nullptr);
        EXPECT_EQ(demo.recording_path, folders.data + "demos/default.zrdemo");
        close_demo_recording();
        open_demo_for_writing();
        close_demo_recording();
        std::string told = console_text_since(mark);
        EXPECT_NE(told.find(line), std::string::npos) << told;
        EXPECT_EQ(told.find(line), told.rfind(line)) << told;
    }
}

// The per-user demos folder cannot take a new recording (a folder stands in its place) but holds
// an older one as default.zrdemo.gz, which Playback Race would play first: nothing is recorded in
// the data folder behind it, and the line says why. Without the older one the data folder takes
// the recording.
TEST_F(demo_recording_test, no_recording_lands_behind_an_older_one_that_plays_first)
{
    restart({{0, lineup_robot}});
    test_folders folders = use_test_folders();
    std::filesystem::create_directories(folders.user + "demos/default.zrdemo");
    write_test_file(folders.user + "demos/default.zrdemo.gz", "older");
    open_demo_for_writing();
    EXPECT_EQ(demo.recording, nullptr);
    // Two console lines: it is wrapped at a blank.
    EXPECT_EQ(console_line_back(1) + " " + last_console_line(),
        "Demo not recorded: default.zrdemo is in the way (in " + folders.user +
            "demos/), and the older default.zrdemo in the per-user folder would play first");
    EXPECT_FALSE(file_exists(folders.data + "demos/default.zrdemo"));
    EXPECT_EQ(read_test_file(folders.user + "demos/default.zrdemo.gz"), "older");

    std::filesystem::remove(folders.user + "demos/default.zrdemo.gz");
    open_demo_for_writing();
    EXPECT_NE(demo.recording, nullptr);
    close_demo_recording();
    EXPECT_EQ(read_test_file(folders.data + "demos/default.zrdemo").substr(0, 4), "ZR06");
}

// Neither the per-user folder nor the data folder lets the demos folder be made (both of mode
// 555): the line names the per-user folder and the system's reason, not the missing demos folder.
TEST_F(demo_recording_test, a_read_only_per_user_folder_is_named_with_its_reason)
{
    restart({{0, lineup_robot}});
    test_folders folders = use_test_folders();
    for (const std::string& root : {folders.user, folders.data})
        chmod(root.c_str(), 0555);
    with_permissions_enforced(open_demo_for_writing);
    for (const std::string& root : {folders.user, folders.data})
        chmod(root.c_str(), 0755);
    EXPECT_EQ(demo.recording, nullptr);
    EXPECT_EQ(
        last_console_line(), "Demo not recorded: Permission denied (in " + folders.user + ")");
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

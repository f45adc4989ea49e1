// Playing demos on the sample track: the header's acceptance, exactly the file's states in the
// history, the same bodies in every playback and after seeking, when seeking is refused or does
// nothing, old version-4 and -5 files, and blocks a recorder never writes.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <map>
#include <zlib.h>

#include "bike/engine_sound.h"
#include "bike/packed_rider_state.h"
#include "bike/race_clock.h"
#include "bike/rider_state.h"
#include "race/command_line.h"
#include "race/demo_files.h"
#include "race/race_order.h"
#include "race/race_restart.h"
#include "race/state_history.h"
#include "race/world_step.h"
#include "resources/console.h"
#include "support/demo_fixture.h"
#include "support/file_fixture.h"
#include "support/log_capture.h"

namespace {

class demo_playback_test : public demo_race_test {
  protected:
    std::string recorded; // a 1200-tick race, made once per test that asks
    std::string demo_path = temporary_path("race.zrdemo");
    void record_to_file(int ticks)
    {
        recorded = record_race(ticks);
        write_whole_file(demo_path, recorded);
    }
    // The history's entries of a slot as (tick, state) pairs.
    static std::map<int, std::string> history_of(int slot)
    {
        std::map<int, std::string> entries;
        for (int p = 0; p < history_length; p++)
            if (state_history.tick[slot][p] != history_empty_tick)
                entries[state_history.tick[slot][p]] = std::string(
                    reinterpret_cast<const char*>(state_history.state[slot][p].bytes), 39);
        return entries;
    }
    static int oldest_history_tick(int slot)
    {
        std::map<int, std::string> entries = history_of(slot);
        return entries.empty() ? -1 : entries.begin()->first;
    }
};

std::string newest_console_line()
{
    int newest = (console_ring.next_line + console_line_count - 1) % console_line_count;
    return console_ring.lines[newest];
}

std::string rider_lines(const char* bike, const char* number, const char* name)
{
    return std::string(bike) + "||||\n" + number + "\n" + name + "\n\n";
}

TEST_F(demo_playback_test, headers_are_read_as_far_as_they_are_sound)
{
    std::string two = rider_lines("kx125", "12", "Ann") + rider_lines("yz125", "13", "Bo");
    std::string many;
    for (int i = 0; i < rider_slot_count; i++)
        many += rider_lines("cr125", "1", "x");
    struct Case {
        const char* name;
        std::string text;
        int plays;
        int riders = 0, limit = 0, laps = 0, start = 0;
    } cases[] = {
        {"three numbers", "ZR06 2 0\ntracks/riverside\n" + two, 1, 2, 0, 9, 1792},
        {"five numbers", "ZR06 2 7680 4 1700\ntracks/riverside\n" + two, 1, 2, 7680, 4, 1700},
        {"version 4", "ZR04 1 0 2 100\ntracks/riverside\nkx125||||\n7\n", 1, 1, 0, 2, 100},
        {"160 riders", "ZR06 160 0 3 1\ntracks/riverside\n" + many, 1, 160, 0, 3, 1},
        {"lines skipped to the blank one",
            "ZR06 1 0 3 5\ntracks/riverside\nkx125||||\n12\nAnn\nmore\nstill more\n\n", 1, 1, 0, 3,
            5},
        {"version 3", "ZR03 2 0 3 5\ntracks/riverside\n" + two, 0},
        {"version 7", "ZR07 2 0 3 5\ntracks/riverside\n" + two, 0},
        {"two numbers", "ZR06 2\ntracks/riverside\n" + two, 0},
        {"not a demo", "PK06 2 0 3 5\ntracks/riverside\n" + two, 0},
        {"161 riders", "ZR06 161 0 3 1\ntracks/riverside\n" + many + rider_lines("a", "1", "b"), 0},
        {"negative riders", "ZR06 -1 0 3 1\ntracks/riverside\n", 0},
        {"a limit past every race", "ZR06 0 268435457 3 1\ntracks/riverside\n", 0},
        {"laps past every race", "ZR06 0 0 1000001 1\ntracks/riverside\n", 0},
        {"a start tick past every race", "ZR06 0 0 3 268435457\ntracks/riverside\n", 0},
        {"a negative start tick", "ZR06 0 0 3 -5\ntracks/riverside\n", 0},
        {"a number past int", "ZR06 0 0 3 99999999999999999999\ntracks/riverside\n", 0},
        {"no blank line before the end", "ZR06 1 0 3 5\ntracks/riverside\nkx125||||\n12\nAnn\n", 0},
        {"a last line without its line feed", "ZR04 1 0 3 5\ntracks/riverside\nkx125||||\n12", 0},
        {"a track line without its line feed", "ZR06 0 0 3 5\ntracks/riverside", 0},
        {"a track that is not installed", "ZR06 0 0 3 5\ntracks/nowhere\n", 0},
        {"a line too long", "ZR06 1 0 3 5\ntracks/riverside\n" + std::string(1023, 'a') + "\n12\n",
            0},
    };
    for (const Case& c : cases) {
        write_whole_file(demo_path, c.text);
        demo.file_to_play = demo_path.c_str();
        race_extra_laps = 9;
        begin_log_capture();
        int plays = open_demo_for_playback();
        std::string log = without_log_header(captured_log());
        end_log_capture();
        ASSERT_EQ(plays, c.plays) << c.name;
        if (!plays) {
            EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 1) << c.name << log;
            EXPECT_NE(log.find("Can't play demo"), std::string::npos) << c.name;
            // The refusal is a console line, so the overlay shows it too.
            EXPECT_EQ(newest_console_line().rfind("Can't play demo " + demo_path + ": ", 0), 0u)
                << c.name;
            EXPECT_EQ(demo.playback, nullptr) << c.name;
            EXPECT_EQ(demo.track_name, nullptr) << c.name;
            continue;
        }
        EXPECT_EQ(demo.rider_count, c.riders) << c.name;
        EXPECT_EQ(race_time_ticks, c.limit) << c.name;
        EXPECT_EQ(race_extra_laps, c.laps) << c.name;
        EXPECT_EQ(race_start_tick, c.start) << c.name;
        EXPECT_STREQ(demo.track_name, "tracks/riverside") << c.name;
        EXPECT_EQ(demo.next_block_offset, (long long)c.text.size()) << c.name;
        close_demo_playback();
    }
}

// A file that is not there, or a folder, is refused with one line as a faulty one is, each with
// its own reason; a time trial's missing fast lap only means no ghost yet.
TEST_F(demo_playback_test, a_missing_file_or_a_folder_is_refused_with_one_line)
{
    std::string folder = temporary_path("folder.zrdemo");
    std::filesystem::create_directories(folder);
    const std::pair<std::string, std::string> cases[] = {
        {temporary_path("nowhere.zrdemo"), "no such file"},
        {folder, "Is a directory"},
    };
    for (const auto& [path, reason] : cases) {
        demo.file_to_play = path.c_str();
        begin_log_capture();
        int plays = open_demo_for_playback();
        std::string log = without_log_header(captured_log());
        end_log_capture();
        demo.file_to_play = nullptr;
        EXPECT_EQ(plays, 0) << path;
        EXPECT_EQ(log, "Can't play demo " + path + ": " + reason + "\n");
        EXPECT_EQ(newest_console_line(), "Can't play demo " + path + ": " + reason + "\n");
        EXPECT_EQ(demo.playback, nullptr);
    }
    time_trial_active = 1;
    int mark = console_ring.next_line;
    EXPECT_EQ(open_demo_for_playback(), 0); // no fastlap.zrdemo on the sample track yet
    time_trial_active = 0;
    EXPECT_EQ(console_ring.next_line, mark);
}

TEST_F(demo_playback_test, rider_lines_give_the_fields_they_hold)
{
    write_whole_file(demo_path,
        "ZR06 2 0 3 5\ntracks/riverside\na|b|c|d|e|f\n12345\nAnn\n\n"
        "kx125|@r.png\n7\n\n\n");
    demo.file_to_play = demo_path.c_str();
    ASSERT_TRUE(open_demo_for_playback());
    const demo_rider& first = demo_rider_tables[0];
    EXPECT_STREQ(first.bike, "a");
    EXPECT_STREQ(first.rider_texture, "b");
    EXPECT_STREQ(first.bike_texture, "c");
    EXPECT_STREQ(first.wheel_texture, "d");
    EXPECT_STREQ(first.head_texture, "e"); // text after a fifth '|' is left out
    EXPECT_STREQ(first.number, "123");
    EXPECT_STREQ(first.name, "Ann");
    const demo_rider& second = demo_rider_tables[1];
    EXPECT_STREQ(second.bike, "kx125");
    EXPECT_STREQ(second.rider_texture, "@r.png");
    EXPECT_EQ(second.bike_texture, nullptr);
    EXPECT_EQ(second.head_texture, nullptr);
    EXPECT_EQ(second.name, nullptr);
    EXPECT_EQ(first.slot, -1);
}

TEST_F(demo_playback_test, the_history_holds_exactly_the_files_states)
{
    record_to_file(600);
    std::map<std::pair<int, int>, std::string> in_file;
    for (const demo_block& block : parse_demo(recorded).blocks)
        for (const demo_entry& e : block_entries(block))
            in_file[{e.ordinal, int(e.tick)}] = e.state;
    race_tick = 123;
    play(demo_path);
    ASSERT_EQ(race_tick, 0); // from the first block
    for (int s = 0; s < 2; s++) {
        ASSERT_NE(rider_slots[s], nullptr);
        EXPECT_EQ(slot_kind[s], slot_history_driven);
        EXPECT_EQ(demo_rider_tables[s].slot, s);
    }
    EXPECT_EQ(rider_slots[2], nullptr);
    int compared = 0;
    for (int t = 0; t < 600; t++) {
        step_world();
        for (int s = 0; s < 2; s++)
            for (const auto& [tick, state] : history_of(s)) {
                auto found = in_file.find({s, tick});
                ASSERT_NE(found, in_file.end()) << s << " " << tick;
                ASSERT_EQ(found->second, state) << s << " " << tick;
                compared++;
            }
        // Reading stays within 64 ticks ahead, a block at most.
        ASSERT_LE(demo.read_tick, race_tick + 64 + 16);
    }
    EXPECT_GT(compared, 1000);
}

TEST_F(demo_playback_test, seeking_lands_on_the_bodies_of_straight_play)
{
    record_to_file(1200);
    play(demo_path);
    std::vector<std::vector<double>> straight(1101);
    straight[0] = rider_poses(2);
    for (int t = 1; t <= 1100; t++) {
        step_world();
        ASSERT_EQ(race_tick, t);
        straight[size_t(t)] = rider_poses(2);
    }
    // Two playbacks give the same bodies.
    play(demo_path);
    for (int t = 1; t <= 1000; t++) {
        step_world();
        ASSERT_EQ(rider_poses(2), straight[size_t(t)]) << t;
    }
    // A second back from 1000 ends at 872, the history read from the last block at or before
    // 807 (the block of tick 800 holds ticks 788 to 800).
    seek_demo(-1);
    ASSERT_EQ(race_tick, 872);
    EXPECT_EQ(oldest_history_tick(0), 788);
    EXPECT_EQ(rider_poses(2), straight[872]);
    for (int t = 873; t <= 900; t++) {
        step_world();
        ASSERT_EQ(rider_poses(2), straight[size_t(t)]) << t;
    }
    seek_demo(1);
    ASSERT_EQ(race_tick, 1028);
    EXPECT_EQ(rider_poses(2), straight[1028]);
    // From 50 a second back is the start.
    play(demo_path);
    for (int t = 1; t <= 50; t++)
        step_world();
    seek_demo(-1);
    ASSERT_EQ(race_tick, 1);
    EXPECT_EQ(rider_poses(2), straight[1]);
}

// Gates passed after the tick a rewind lands on are taken back.
TEST_F(demo_playback_test, a_rewind_takes_back_later_gates)
{
    record_to_file(400);
    play(demo_path);
    for (int t = 0; t < 300; t++)
        step_world();
    rider_state* rider = rider_slots[0];
    record_gate_time(rider, 0, 100);
    record_gate_time(rider, 1, 180);
    record_gate_time(rider, 3, 250);
    rider->gates_passed = 4;
    results_written = 1;
    seek_demo(-1);
    ASSERT_EQ(race_tick, 172);
    EXPECT_EQ(gates_passed(rider), 1); // gate 2 is missing, so it goes with the later ones
    EXPECT_EQ(gate_time(rider, 0), 100);
    EXPECT_EQ(results_written, 0);
}

TEST_F(demo_playback_test, seeking_waits_for_a_replay_without_own_riders_or_recording)
{
    record_to_file(400);
    // Raced against by a human: the demo riders take the gates after it.
    play(demo_path, {{0, lineup_human}});
    EXPECT_EQ(slot_kind[0], slot_local_human);
    EXPECT_EQ(demo_rider_tables[0].slot, 1);
    EXPECT_EQ(demo_rider_tables[1].slot, 2);
    for (int t = 0; t < 300; t++)
        step_world();
    seek_demo(-1);
    seek_demo(1);
    EXPECT_EQ(race_tick, 300);
    // Raced against by a robot.
    play(demo_path, {{0, lineup_robot}});
    ASSERT_EQ(slot_kind[0], slot_robot);
    for (int t = 0; t < 300; t++)
        step_world();
    seek_demo(-1);
    EXPECT_EQ(race_tick, 300);
    // Watched alone but recorded.
    play(demo_path);
    for (int t = 0; t < 300; t++)
        step_world();
    open_demo_for_writing();
    seek_demo(-1);
    EXPECT_EQ(race_tick, 300);
    close_demo_recording();
    seek_demo(-1);
    EXPECT_EQ(race_tick, 172);
}

void write_gzip(const std::string& path, const std::string& bytes)
{
    gzFile out = gzopen(path.c_str(), "wb");
    ASSERT_NE(out, nullptr);
    gzwrite(out, bytes.data(), unsigned(bytes.size()));
    gzclose(out);
}

TEST_F(demo_playback_test, a_compressed_file_cannot_seek_back_and_an_old_one_cannot_skip)
{
    record_to_file(600);
    std::string packed = temporary_path("packed.zrdemo");
    write_gzip(packed + ".gz", recorded);
    play(packed);
    ASSERT_EQ(slot_kind[0], slot_history_driven);
    for (int t = 0; t < 300; t++)
        step_world();
    std::map<int, std::string> before = history_of(0);
    seek_demo(-1);
    EXPECT_EQ(race_tick, 300);
    EXPECT_EQ(history_of(0), before);
    // Forward a version-6 file runs the world on, compressed or not.
    seek_demo(1);
    EXPECT_EQ(race_tick, 428);

    std::string old = temporary_path("old.zrdemo");
    write_gzip(old + ".gz", old_demo_file(5, {"kx125", "yz125"}, 300));
    play(old);
    for (int t = 0; t < 20; t++)
        step_world();
    seek_demo(1);
    EXPECT_EQ(race_tick, 20);
    launch.accurate_skip = 1;
    seek_demo(1);
    launch.accurate_skip = 0;
    EXPECT_EQ(race_tick, 148);
}

TEST_F(demo_playback_test, old_files_give_a_state_a_tick_and_fall_silent_at_their_end)
{
    for (int version : {4, 5}) {
        std::string path = temporary_path("old.zrdemo");
        write_whole_file(path, old_demo_file(version, {"kx125", "yz125"}, 300));
        play(path);
        ASSERT_EQ(history_state_version, version);
        for (int s = 0; s < 2; s++)
            ASSERT_EQ(slot_kind[s], slot_history_driven) << version;
        // Frames 0 to 8 are read ahead of tick 0; each rider's state of a frame at its tick.
        std::map<int, std::string> history = history_of(1);
        ASSERT_EQ(history.size(), 9u);
        for (const auto& [tick, state] : history) {
            EXPECT_EQ((unsigned char)state[0], unsigned(tick)) << version;
            EXPECT_EQ(state[1], 1) << version;
        }
        for (int t = 0; t < 150; t++)
            step_world();
        EXPECT_EQ(engine_sounds[0].volume_factor, 1.0f);
        // A skip seeks to its frame.
        seek_demo(1);
        ASSERT_EQ(race_tick, 150 + 128);
        EXPECT_EQ((unsigned char)history_of(0).begin()->second[0], (150 + 127) & 0xff);
        for (int t = 0; t < 40; t++)
            step_world();
        EXPECT_EQ(engine_sounds[0].volume_factor, 0.0f) << version;
        EXPECT_EQ(engine_sounds[1].volume_factor, 0.0f) << version;
    }
    close_demo_playback();
    EXPECT_EQ(history_state_version, history_default_version);
}

// A replay that runs out of data says so once, when its riders have passed their last states, and
// stops there, race clock and all: a whole recording, one cut inside a block, and an old file.
TEST_F(demo_playback_test, the_end_of_the_data_is_posted_once_and_the_clock_stops_there)
{
    record_to_file(400);
    parsed_demo file = parse_demo(recorded);
    const demo_block& last = file.blocks.back();
    const demo_block& middle = file.blocks[file.blocks.size() / 2];
    struct Case {
        const char* name;
        std::string bytes;
        int last_tick; // of the last block begun, or an old file's last frame
    };
    const Case cases[] = {
        {"whole", recorded, int(last.tick)},
        {"cut inside a block", recorded.substr(0, size_t(middle.offset) + 9 + 30),
            int(middle.tick)},
        {"old", old_demo_file(5, {"kx125"}, 300), 299},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string path = temporary_path("end.zrdemo");
        write_whole_file(path, c.bytes);
        play(path);
        int mark = console_ring.next_line, posted_at = -1;
        for (int t = 0; t < 600; t++) {
            step_world();
            for (; mark != console_ring.next_line; mark = (mark + 1) % console_line_count) {
                EXPECT_STREQ(console_ring.lines[mark], "End of demo");
                EXPECT_EQ(posted_at, -1) << "posted again at " << race_tick;
                posted_at = race_tick;
            }
        }
        ASSERT_NE(posted_at, -1);
        // An old file's reader, 8 frames ahead, meets the end before the riders do.
        if (c.bytes.compare(0, 4, "ZR06") == 0) {
            EXPECT_GE(posted_at, c.last_tick);
            EXPECT_LE(posted_at, c.last_tick + 1);
        }
        EXPECT_EQ(race_tick, c.last_tick);
    }
    // A time trial's ghost ends with every lap: nothing to tell.
    std::string path = temporary_path("ghost.zrdemo");
    write_whole_file(path, recorded);
    play(path);
    time_trial_active = 1;
    int mark = console_ring.next_line;
    for (int t = 0; t < 600; t++)
        step_world();
    time_trial_active = 0;
    EXPECT_EQ(console_ring.next_line, mark);
}

// Skipping past the end stops at the last data and says so once; standing there, more skips do
// nothing, a rewind goes a second back from the end into the race, and playing on to the end
// again says so once more. A recording, and an old file skipped by frames and replayed.
TEST_F(demo_playback_test, skips_stop_at_the_end_and_a_rewind_goes_back_into_the_race)
{
    record_to_file(400);
    const int last_block = int(parse_demo(recorded).blocks.back().tick);
    std::string old_path = temporary_path("old.zrdemo");
    write_whole_file(old_path, old_demo_file(5, {"kx125", "yz125"}, 300));
    struct Case {
        const char* name;
        std::string path;
        int accurate_skip;
        int end; // the tick of the last data
    };
    const Case cases[] = {
        {"a recording", demo_path, 0, last_block},
        {"an old file by frames", old_path, 0, 299},
        {"an old file replayed", old_path, 1, 299},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        launch.accurate_skip = c.accurate_skip;
        play(c.path);
        int mark = console_ring.next_line;
        auto ends_posted = [&] {
            int n = 0;
            for (int i = mark; i != console_ring.next_line; i = (i + 1) % console_line_count)
                n += strcmp(console_ring.lines[i], "End of demo") == 0;
            return n;
        };
        for (int i = 0; i < 10; i++)
            seek_demo(1);
        int stopped = race_tick;
        EXPECT_GE(stopped, c.end);
        EXPECT_LE(stopped, c.end + 1);
        EXPECT_EQ(ends_posted(), 1);
        for (int t = 0; t < 300; t++)
            step_world(); // standing at the end, the clock too
        EXPECT_EQ(ends_posted(), 1);
        EXPECT_EQ(race_tick, stopped);
        seek_demo(1);
        EXPECT_EQ(race_tick, stopped);
        seek_demo(-1);
        EXPECT_EQ(race_tick, c.end - 128);
        seek_demo(-1);
        EXPECT_EQ(race_tick, c.end - 256);
        EXPECT_EQ(ends_posted(), 1);
        for (int t = 0; t < 300; t++)
            step_world();
        EXPECT_EQ(ends_posted(), 2);
        EXPECT_EQ(race_tick, stopped);
    }
    launch.accurate_skip = 0;
}

// Blocks made by hand around a recorded race's first blocks.
TEST_F(demo_playback_test, blocks_no_recorder_writes_go_nowhere)
{
    record_to_file(100);
    parsed_demo file = parse_demo(recorded);
    ASSERT_GE(file.blocks.size(), 4u);
    std::string header = recorded.substr(0, size_t(file.header_length));
    std::string state = block_entries(file.blocks[1])[0].state;
    std::vector<demo_block> blocks = {file.blocks[0]};
    // Ordinals past the header's two riders, and a state block longer than a recorder writes.
    blocks.push_back({0, 0, 16, 1, entry_bytes(2, 16, state) + entry_bytes(255, 16, state)});
    std::string huge;
    for (int i = 0; i < rider_slot_count * 128 + 1; i++)
        huge += entry_bytes(1, 20, state);
    blocks.push_back({0, 0, 20, 1, huge});
    blocks.push_back({0, 0, 24, 7, "unknown kind"});
    blocks.push_back({0, 0, 28, 1, entry_bytes(1, 28, state)});
    write_whole_file(demo_path, header + demo_blocks_bytes(blocks));
    play(demo_path);
    std::map<int, std::string> second = history_of(1);
    EXPECT_EQ(second.count(16), 0u);
    EXPECT_EQ(second.count(20), 0u);
    EXPECT_EQ(second.at(28), state);
    for (int s = 2; s < rider_slot_count; s++)
        EXPECT_TRUE(history_of(s).empty()) << s;
}

} // namespace

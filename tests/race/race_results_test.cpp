// The results file of a finished race, byte for byte with a fixed date, and a save that no
// folder takes.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "bike/race_clock.h"
#include "bike/rider_slots.h"
#include "platform/clock.h"
#include "race/game_state.h"
#include "race/net_client.h"
#include "race/race_order.h"
#include "resources/console.h"
#include "support/data_folders_fixture.h"
#include "support/file_fixture.h"
#include "support/texture_fixture.h"
#include "support/race_field.h"
#include "terrain/timing_gates.h"
#include "terrain/track_loader.h"

namespace {

// The first lap passes gates 0, 1, 2 and every further lap 3, 0, 1, 2.
int course[] = {0, 1, 2, 100003, 0, 1, 2};

int64_t fixed_date() { return 1234567890; }

class results_test : public testing::Test {
  protected:
    test_folders folders;
    race_field field;
    void SetUp() override
    {
        folders = use_test_folders();
        calendar_clock = fixed_date;
        gate_count = 4;
        gate_sequence = course;
        first_lap_entries = 3;
        normal_lap_entries = 4;
        track_folder = "tracks/riverside";
        race_start_tick = 1000;
        race_tick = 20000;
        race_laps = race_extra_laps = 3;
        race_time_ticks = 0;
        halfway_lap = 2;
        results_written = 0;
        // Online, so a rider that stopped sending counts as done without finishing.
        net_client = {3, 0, 0};
    }
    void TearDown() override
    {
        calendar_clock = system_calendar_seconds;
        net_client = {-1, no_slot, no_slot};
        gate_count = first_lap_entries = normal_lap_entries = 0;
        gate_sequence = nullptr;
        track_folder = nullptr;
        race_start_tick = race_tick = race_laps = race_extra_laps = halfway_lap = 0;
        results_written = 0;
    }
    // Three laps each: slot 0 cleanly, slot 1 cutting the third lap short (a penalty worth more
    // than its best lap), slot 2 gone after its first lap.
    void ride_race()
    {
        field.ride(0, slot_robot, "7",
            {2280, 3560, 4840, 6120, 7400, 8680, 9960, 11080, 12200, 13320, 14440});
        field.ride(1, slot_robot, "12",
            {2280, 3560, 4840, 5992, 7176, 8360, 9544, -1, -1, -1, 11544}, "yz250f_se(2006)");
        field.ride(2, slot_history_driven, "99", {2280, 3560, 4840, 6500});
        update_race_order();
    }
    std::string results() { return read_test_file(folders.user + "results.txt"); }
};

TEST_F(results_test, ResultsListFinishedRidersWithPenaltyLapsTakenOff)
{
    ride_race();
    ASSERT_EQ(results_written, 1);
    EXPECT_EQ(results(),
        "Time=0.00|Laps=3|Track=tracks/riverside|Date=1234567890\r\n"
        " No. |         Bike | Laps | Total Time | BLap |  Best Time\r\n"
        "   7 |        kx125 |    3 |   1:45.000 |    3 |   0:35.000\r\n"
        "  12 | yz250f_se(2006) |    2 |   1:27.125 |    3 |   0:15.625\r\n"
        "\r\n"
        "11\r\n"
        "  10.000   20.000   30.000\r\n"
        "  40.000   50.000   60.000   70.000\r\n"
        "  78.750   87.500   96.250  105.000\r\n"
        "\r\n"
        "11\r\n"
        "  10.000   20.000   30.000\r\n"
        "  39.000   48.250   57.500   66.750\r\n"
        "      -1       -1       -1   82.375\r\n");
}

TEST_F(results_test, AFailedSaveLeavesTheOldResults)
{
    const char* old = "Time=0.00|Laps=1|Track=old|Date=1\r\n";
    for (bool full_disk : {false, true}) {
        write_test_file(folders.user + "results.txt", old);
        if (full_disk) {
            with_file_size_limit(64, [this] { ride_race(); });
        } else {
            // No search folder takes the file beside the results.
            for (const std::string& folder : {folders.user, folders.data})
                std::filesystem::create_directories(folder + "results.txt.new/x");
            ride_race();
            for (const std::string& folder : {folders.user, folders.data})
                std::filesystem::remove_all(folder + "results.txt.new");
        }
        EXPECT_EQ(results_written, 1);
        EXPECT_EQ(results(), old) << full_disk;
        EXPECT_EQ(last_console_line(),
            std::string("Results not saved: results.txt: ") +
                (full_disk ? "File too large" : "results.txt.new is in the way") + " (in " +
                folders.user + ")");
        EXPECT_EQ(names_in(folders.user).count("results.txt.new"), 0u);
        results_written = 0;
    }
}

// The per-user folder refuses the results (a folder stands where its temporary goes): they land
// in the data folder, and the player is told where and why.
TEST_F(results_test, ResultsSavedPastThePerUserFolderSayWhere)
{
    std::filesystem::create_directories(folders.user + "results.txt.new/x");
    int mark = console_ring.next_line;
    ride_race();
    EXPECT_EQ(results_written, 1);
    EXPECT_EQ(read_test_file(folders.data + "results.txt").rfind("Time=", 0), 0u);
    EXPECT_EQ(console_text_since(mark),
        "Saved \"results.txt\" in " + folders.data +
            ", not in the per-user folder: results.txt.new is in the way (in " + folders.user +
            ")");
}

} // namespace

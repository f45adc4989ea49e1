// Rider graphics named by a demo file or a race server: a name that would reach outside the
// search folders gives the rider the default, says so once in the log, and opens nothing.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

#include "bike/rider_accessors.h"
#include "race/demo_files.h"
#include "race/net_client.h"
#include "race/race_restart.h"
#include "race/rider_info.h"
#include "resources/data_name.h"
#include "support/canary_folder.h"
#include "support/demo_fixture.h"
#include "support/file_fixture.h"
#include "support/log_capture.h"

namespace {

// What a hostile sender would derive an engine sound profile and a texture's maps from.
const std::vector<std::string> canary_names = {"else.png", "else.braap", "else_norm.png",
    "else_spec.png", "else.braap.gz", "else.braap.scram", "default.braap"};

class outside_names_test : public demo_race_test {
  protected:
    canary_folder canary{canary_names};
    std::string old_folder = std::filesystem::current_path();
    std::string canary_base;

    void SetUp() override
    {
        demo_race_test::SetUp();
        forget_refused_names();
        // Relative names start two folders below the canary's parent.
        std::filesystem::path parent = std::filesystem::path(canary.path).parent_path();
        std::filesystem::path deep = parent / "w1" / "w2";
        std::filesystem::create_directories(deep);
        std::filesystem::current_path(deep);
        canary_base = std::filesystem::path(canary.path).filename();
        ASSERT_GE(canary.watch, 0);
    }
    void TearDown() override
    {
        std::filesystem::current_path(old_folder);
        forget_refused_names();
        reset_net_client();
        for (remote_rider_row& row : remote_rider_tables)
            row = {};
        demo_race_test::TearDown();
    }
    // Names that lead out of the search folders, each to the canary.
    std::vector<std::string> hostile_names()
    {
        std::string c = canary_base;
        return {"../../" + c + "/else.png", "@../../" + c + "/else.png", canary.path + "/else.png",
            "@" + canary.path + "/else.png", "bikes/../../../" + c + "/else.png",
            "..\\..\\" + c + "\\else.png", "c:/" + c + "/else.png",
            "bikes/\x01"
            "else.png",
            "bikes/else\x7f.png", "..", "@"};
    }
    static int count_lines(const std::string& log, const std::string& text)
    {
        int n = 0;
        for (size_t at = log.find(text); at != std::string::npos; at = log.find(text, at + 1))
            n++;
        return n;
    }
};

TEST_F(outside_names_test, plain_data_names_are_told_from_the_rest)
{
    struct Case {
        const char* name;
        int plain;
    } cases[] = {
        {"@kx250f-green.png", 1},
        {"kx250f-green.png", 1},
        {"@bikes/yz-red-2.png", 1},
        {"@a..b/c.png", 1},
        {"@.hidden/x", 1},
        {"", 0},
        {"@", 0},
        {"/etc/passwd", 0},
        {"@/etc/passwd", 0},
        {"..", 0},
        {"a/../b", 0},
        {"a/..", 0},
        {"@../x", 0},
        {"a\\b.png", 0},
        {"c:/x.png", 0},
        {"C:x.png", 0},
        {"a\tb", 0},
        {"a\nb", 0},
        {"a\x7f", 0},
        {nullptr, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(is_plain_data_name(c.name), c.plain) << (c.name ? c.name : "null");
}

TEST_F(outside_names_test, a_demo_riders_hostile_graphics_give_the_default_and_open_nothing)
{
    std::string path = temporary_path("hostile.zrdemo");
    for (const std::string& name : hostile_names()) {
        SCOPED_TRACE(name);
        std::string fields = name + "|" + name + "|" + name + "|" + name;
        write_whole_file(path, "ZR06 1 0 3 1792\ntracks/riverside\nkx125|" + fields + "\n7\nX\n\n");
        forget_refused_names();
        begin_log_capture();
        play(path);
        play(path); // the header is read at every restart; the log says it once
        std::string log = captured_log();
        end_log_capture();
        ASSERT_NE(rider_slots[0], nullptr);
        EXPECT_EQ(slot_kind[0], slot_history_driven);
        const demo_rider& listed = demo_rider_tables[0];
        for (const char* texture :
            {listed.rider_texture, listed.bike_texture, listed.wheel_texture, listed.head_texture})
            EXPECT_EQ(texture, nullptr);
        EXPECT_EQ(count_lines(log, "is not a game data name; using the default"), 4) << log;
        EXPECT_EQ(count_lines(log, "Demo rider 1's bike graphics '"), 1) << log;
        EXPECT_EQ(log.find("not in the game data"), std::string::npos) << log;
        EXPECT_EQ(canary.opened(), std::vector<std::string>{});
    }
}

TEST_F(outside_names_test, a_servers_hostile_graphics_give_the_default_and_open_nothing)
{
    net_client.server_track = "tracks/riverside";
    net_client.racing_slot = 1;
    for (const std::string& name : hostile_names()) {
        SCOPED_TRACE(name);
        std::string fields = name + "|" + name + "|" + name + "|" + name;
        forget_refused_names();
        begin_log_capture();
        parse_rider_info(2, ("kx125|" + fields + "\n42\nPeer").c_str());
        const remote_rider_row& row = remote_rider_tables[2];
        for (const char* texture :
            {row.rider_texture, row.bike_texture, row.wheel_texture, row.head_texture})
            EXPECT_EQ(texture, nullptr);
        lineup_codes.fill(0);
        lineup_codes[1] = lineup_human;
        lineup_codes[2] = lineup_remote;
        restart_race(lineup_codes.data(), 0, 0, 0, 3, 0, 1);
        std::string log = captured_log();
        end_log_capture();
        ASSERT_NE(rider_slots[2], nullptr);
        EXPECT_STREQ(rider_number(rider_slots[2]), "42");
        EXPECT_EQ(count_lines(log, "is not a game data name; using the default"), 4) << log;
        EXPECT_EQ(count_lines(log, "Rider 2's bike graphics '"), 1) << log;
        EXPECT_EQ(canary.opened(), std::vector<std::string>{});
    }
}

// A plain name is taken and looked up in the search folders only: with the canary folder as the
// working folder, a relative open of the name (or of the engine sound profile named after the
// bike graphics) would reach the canary.
TEST_F(outside_names_test, a_plain_name_opens_nothing_in_the_working_folder)
{
    std::filesystem::current_path(canary.path);
    std::string path = temporary_path("plain.zrdemo");
    write_whole_file(path,
        "ZR06 1 0 3 1792\ntracks/riverside\nkx125|else.png|else.png|else.png|else.png\n7\nX\n\n");
    begin_log_capture();
    play(path);
    std::string log = captured_log();
    end_log_capture();
    ASSERT_NE(rider_slots[0], nullptr);
    EXPECT_STREQ(demo_rider_tables[0].bike_texture, "else.png");
    EXPECT_EQ(log.find("is not a game data name"), std::string::npos) << log;
    EXPECT_EQ(canary.opened(), std::vector<std::string>{});
}

// A sender's own default graphics go over the wire as empty parts: the default, and no warning.
TEST_F(outside_names_test, empty_parts_from_a_server_are_the_default_without_a_warning)
{
    net_client.server_track = "tracks/riverside";
    net_client.racing_slot = 1;
    begin_log_capture();
    parse_rider_info(2, "kx125||||\n42\nPeer");
    parse_rider_info(3, "kx125|@rider_body.png|kx250f-green.png||\n43\nPal");
    lineup_codes.fill(0);
    lineup_codes[2] = lineup_remote;
    restart_race(lineup_codes.data(), 0, 0, 0, 3, 0, 1);
    std::string log = captured_log();
    end_log_capture();
    ASSERT_NE(rider_slots[2], nullptr);
    EXPECT_EQ(log.find("Warning: texture"), std::string::npos) << log;
    const remote_rider_row& row = remote_rider_tables[2];
    for (const char* texture :
        {row.rider_texture, row.bike_texture, row.wheel_texture, row.head_texture})
        EXPECT_EQ(texture, nullptr);
    EXPECT_STREQ(remote_rider_tables[3].rider_texture, "@rider_body.png");
    EXPECT_STREQ(remote_rider_tables[3].bike_texture, "kx250f-green.png");
    EXPECT_EQ(remote_rider_tables[3].wheel_texture, nullptr);
}

} // namespace

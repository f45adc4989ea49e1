// The editor in the tarnel program on an X server of its own: Tab opens the map, keys flatten
// the sample track's ramp and save; the per-user folder then holds the track's files, and a
// second run loads them, so that saving there again changes nothing.
#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <string>
#include <vector>

#include "support/deadline.h"
#include "support/file_fixture.h"
#include "support/program_run.h"
#include "support/program_test.h"
#include "support/program_screen.h"

namespace {

struct editor_program_gl_test : program_test<> {
    editor_program_gl_test() : program_test(320, 240) {}
    std::string user = home + "/Tarnel";
    std::string track = user + "/tracks/riverside";
    std::string log_path() { return user + "/lastlog.txt"; }
    // Runs the editor on the sample track, closes the main menu it opens on, opens the map
    // with Tab, types the keys into it and waits until the save has put the file in place; the
    // program is then ended as closing its window does.
    // Returns the log, which is written out at the end.
    std::string edit_and_save(const std::string& keys, const std::string& saved_file)
    {
        std::filesystem::remove(log_path());
        program_process game =
            start_program({"--track", "tracks/riverside", "--editor", "--nosound"}, env);
        EXPECT_TRUE(wait_for_text(log_path(), "MB texture memory used", program_time_limit))
            << read_whole_file(log_path());
        EXPECT_TRUE(wait_for_main_menu(x.display, program_time_limit));
        EXPECT_EQ(type_keys(x.display, "Escape"), 0);
        EXPECT_TRUE(wait_for_screen(
            x.display, [](const screen_picture& p) { return !main_menu_shown(p); },
            program_time_limit));
        // The panel shows its current mode in focus.
        EXPECT_TRUE(keys_then_change(x.display, "Tab", focus_view, program_time_limit));
        EXPECT_EQ(type_keys(x.display, keys), 0);
        EXPECT_TRUE(wait_until([&] { return file_exists(saved_file); }, program_time_limit))
            << saved_file;
        kill(game.pid, SIGTERM);
        program_result result = finish_program(&game, program_time_limit);
        EXPECT_EQ(result.status, 0) << result.err;
        std::string log = read_whole_file(log_path());
        EXPECT_NE(log.find("Saved the track's files of 'tracks/riverside'"), std::string::npos);
        return log;
    }
};

int count_of(const std::string& text, const std::string& what)
{
    int n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
        n++;
    return n;
}

TEST_F(editor_program_gl_test, SavedEditsAreWhatTheNextRunLoads)
{
    // Gradient Placement, flatten the ramp, save.
    std::string log = edit_and_save("7 f s", track + "/edinfo");
    EXPECT_EQ(log.find("Can't"), std::string::npos) << log;
    EXPECT_EQ(names_in(track),
        (std::set<std::string>{"billboards", "decals", "edinfo", "shading.ppm", "shadingx2.ppm",
            "statues", "terrain.hf", "terrain.png", "tilemap", "timing_gates"}));
    std::string edinfo = read_whole_file(track + "/edinfo");
    EXPECT_EQ(count_of(edinfo, "add_gradient"), 1) << edinfo;
    EXPECT_EQ(count_of(edinfo, "add_point 0 "), 2) << edinfo;

    // The second run reads the flat ramp back: its save keeps every file as it was, and only
    // puts back the one file taken away, which the game data has too.
    auto stamp = std::filesystem::last_write_time(track + "/edinfo");
    std::string tiles = read_whole_file(track + "/tilemap");
    std::filesystem::remove(track + "/tilemap");
    log = edit_and_save("s", track + "/tilemap");
    EXPECT_EQ(log.find("Can't"), std::string::npos) << log;
    EXPECT_EQ(read_whole_file(track + "/edinfo"), edinfo);
    EXPECT_EQ(std::filesystem::last_write_time(track + "/edinfo"), stamp);
    EXPECT_EQ(read_whole_file(track + "/tilemap"), tiles);
    EXPECT_EQ(names_in(track).size(), 10u);
}

} // namespace

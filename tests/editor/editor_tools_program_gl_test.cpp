// The Raise brush in the tarnel program on an X server of its own: Tab opens the map, the left
// button held at the window's centre raises the ground there, 's' saves. The saved
// terrain is 8 ft higher under the brush's core and unchanged beyond its reach; the object and
// gate files are as the game data has them.
#include <gtest/gtest.h>

#include <cmath>
#include <csignal>
#include <memory>
#include <string>
#include <vector>

#include "support/deadline.h"
#include "support/file_fixture.h"
#include "support/program_run.h"
#include "support/program_screen.h"
#include "terrain/height_field.h"
#include "terrain/terrain_data.h"

namespace {

constexpr double time_limit = 60; // seconds of a plain build for the program to start or load
constexpr int screen_width = 320, screen_height = 240;

// The record is megabytes: on the heap.
struct held_heights {
    std::unique_ptr<terrain_data> record = std::make_unique<terrain_data>();
    held_heights() { reset_terrain(record.get()); }
    ~held_heights() { free_terrain(record.get()); }
};

TEST(editor_tools_program_gl_test, a_held_raise_saves_a_mound_8_ft_high)
{
    own_x_server x{screen_width, screen_height};
    ASSERT_FALSE(x.display.empty()) << "Xvfb did not start";
    std::string home = make_temporary_folder("home");
    std::string user = home + "/Tarnel", track = user + "/tracks/riverside";
    std::string data = std::string(TARNEL_DATA_DIR) + "/tracks/riverside";
    program_process game = start_program(
        {"--track", "tracks/riverside", "--editor", "--nosound"}, window_run_env(home, x.display));
    ASSERT_TRUE(wait_for_text(user + "/lastlog.txt", "MB texture memory used", time_limit))
        << read_whole_file(user + "/lastlog.txt");
    // The map opens centred on the terrain: the window's centre is the terrain's centre. A slow
    // frame gives all the input of its time to one tick, so a press and its release could meet
    // there and no tool would run: each step waits for what the screen shows instead. Esc
    // first closes the main menu the game opens on; the editor is up when its panel shows the
    // current mode in focus and the screen stays still; the press is held until the picture
    // changes.
    ASSERT_TRUE(wait_for_main_menu(x.display, time_limit));
    ASSERT_EQ(type_keys(x.display, "Escape"), 0);
    ASSERT_TRUE(wait_for_screen(
        x.display, [](const screen_picture& p) { return !main_menu_shown(p); }, time_limit));
    ASSERT_EQ(run_x_command(x.display, {"xdotool", "mousemove", "160", "120"}), 0);
    ASSERT_TRUE(keys_then_change(x.display, "Tab", focus_view, time_limit));
    std::string still;
    ASSERT_TRUE(wait_for_still_screen(x.display, whole_view, time_limit, &still));
    ASSERT_EQ(run_x_command(x.display, {"xdotool", "mousedown", "1"}), 0);
    EXPECT_TRUE(wait_for_change(x.display, whole_view, still, time_limit));
    ASSERT_EQ(run_x_command(x.display, {"xdotool", "mouseup", "1"}), 0);
    ASSERT_EQ(type_keys(x.display, "s"), 0);
    EXPECT_TRUE(wait_until([&] { return file_exists(track + "/terrain.png"); }, time_limit));
    kill(game.pid, SIGTERM);
    program_result result = finish_program(&game, time_limit);
    EXPECT_EQ(result.status, 0) << result.err;

    held_heights before, after;
    ASSERT_TRUE(read_height_field(before.record.get(), data.c_str()));
    ASSERT_TRUE(read_height_field(after.record.get(), track.c_str()));
    const terrain_data &a = *before.record, &b = *after.record;
    ASSERT_EQ(a.dim, b.dim);
    // One 16-bit step of each file's range.
    float step = (a.max_height - a.min_height) / 65535 + (b.max_height - b.min_height) / 65535;
    // Zoom 1 shows half the world in 240 pixels; Radius 64 and Focus 0.5.
    float per_pixel = a.world_size / (2.0f * screen_height), reach = 64 * per_pixel;
    float centre = a.world_size / 2;
    int checked_core = 0, checked_outside = 0;
    for (int j = 0; j < a.dim; j += 3) {
        for (int i = 0; i < a.dim; i += 3) {
            size_t k = (size_t)j * a.dim + i;
            float d = std::hypot(i * a.sample_spacing - centre, j * a.sample_spacing - centre);
            if (d < 0.45f * reach) {
                ASSERT_NEAR(b.heights[k], a.heights[k] + 8, step) << i << " " << j;
                checked_core++;
            } else if (d > reach + 2 * a.sample_spacing) {
                ASSERT_NEAR(b.heights[k], a.heights[k], step) << i << " " << j;
                checked_outside++;
            }
        }
    }
    EXPECT_GT(checked_core, 100);
    EXPECT_GT(checked_outside, 1000);
    for (const char* name : {"statues", "billboards", "timing_gates", "decals"})
        EXPECT_EQ(read_whole_file(track + "/" + name), read_whole_file(data + "/" + name)) << name;
}

} // namespace

// The Raise brush in the tarnel program on an X server of its own: Tab opens the map, the left
// button held at the window's centre raises the ground there, 's' saves. The saved
// terrain is 8 ft higher under the brush's core and unchanged beyond its reach; the object and
// gate files are as the game data has them. A press whose button is let go over the menu or in
// another view ends there: the ground the pointer goes to afterwards is saved as it was.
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

constexpr int screen_width = 320, screen_height = 240;

// The record is megabytes: on the heap.
struct held_heights {
    std::unique_ptr<terrain_data> record = std::make_unique<terrain_data>();
    held_heights() { reset_terrain(record.get()); }
    ~held_heights() { free_terrain(record.get()); }
};

// The tarnel program in the editor on the sample track, on an X server of its own, once the
// track has loaded; the saved track lands in track, the game data's is data.
struct editor_run {
    own_x_server x;
    std::string home = make_temporary_folder("home");
    std::string user = home + "/Tarnel", track = user + "/tracks/riverside";
    std::string data = std::string(TARNEL_DATA_DIR) + "/tracks/riverside";
    program_process game;
    editor_run(int width, int height) : x{width, height} {}
};

void start_editor_run(editor_run* run)
{
    ASSERT_FALSE(run->x.display.empty()) << "Xvfb did not start";
    run->game = start_program({"--track", "tracks/riverside", "--editor", "--nosound"},
        window_run_env(run->home, run->x.display));
    std::string log = run->user + "/lastlog.txt";
    ASSERT_TRUE(wait_for_text(log, "MB texture memory used", program_time_limit))
        << read_whole_file(log);
}

// The game data's heights and the saved ones, and one 16-bit step of each file's range.
struct saved_heights {
    held_heights before, after;
    float step = 0;
};

// Saves with 's', stops the game once the terrain is written and reads both height fields.
void save_and_read_heights(const std::string& display, program_process* game,
    const std::string& data, const std::string& track, saved_heights* heights)
{
    ASSERT_EQ(type_keys(display, "s"), 0);
    EXPECT_TRUE(
        wait_until([&] { return file_exists(track + "/terrain.png"); }, program_time_limit));
    kill(game->pid, SIGTERM);
    program_result result = finish_program(game, program_time_limit);
    EXPECT_EQ(result.status, 0) << result.err;
    ASSERT_TRUE(read_height_field(heights->before.record.get(), data.c_str()));
    ASSERT_TRUE(read_height_field(heights->after.record.get(), track.c_str()));
    const terrain_data &a = *heights->before.record, &b = *heights->after.record;
    ASSERT_EQ(a.dim, b.dim);
    heights->step = (a.max_height - a.min_height) / 65535 + (b.max_height - b.min_height) / 65535;
}

TEST(editor_tools_program_gl_test, a_held_raise_saves_a_mound_8_ft_high)
{
    editor_run run(screen_width, screen_height);
    ASSERT_NO_FATAL_FAILURE(start_editor_run(&run));
    const own_x_server& x = run.x;
    const std::string &track = run.track, &data = run.data;
    program_process& game = run.game;
    // The map opens centred on the terrain: the window's centre is the terrain's centre. A slow
    // frame gives all the input of its time to one tick, so a press and its release could meet
    // there and no tool would run: each step waits for what the screen shows instead. Esc
    // first closes the main menu the game opens on; the editor is up when its panel shows the
    // current mode in focus and the screen stays still; the press is held until the picture
    // changes.
    ASSERT_TRUE(wait_for_main_menu(x.display, program_time_limit));
    ASSERT_EQ(type_keys(x.display, "Escape"), 0);
    ASSERT_TRUE(wait_for_screen(
        x.display, [](const screen_picture& p) { return !main_menu_shown(p); },
        program_time_limit));
    ASSERT_EQ(run_x_command(x.display, {"xdotool", "mousemove", "160", "120"}), 0);
    ASSERT_TRUE(keys_then_change(x.display, "Tab", focus_view, program_time_limit));
    std::string still;
    ASSERT_TRUE(wait_for_still_screen(x.display, whole_view, program_time_limit, &still));
    ASSERT_EQ(run_x_command(x.display, {"xdotool", "mousedown", "1"}), 0);
    EXPECT_TRUE(wait_for_change(x.display, whole_view, still, program_time_limit));
    ASSERT_EQ(run_x_command(x.display, {"xdotool", "mouseup", "1"}), 0);
    saved_heights heights;
    ASSERT_NO_FATAL_FAILURE(save_and_read_heights(x.display, &game, data, track, &heights));
    const terrain_data &a = *heights.before.record, &b = *heights.after.record;
    float step = heights.step;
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

// Colours that the second run's waits look for at one pixel.
using colour_test = bool (*)(const unsigned char* p);
bool light(const unsigned char* p) { return p[0] > 170 && p[1] > 170 && p[2] > 170; }
bool not_light(const unsigned char* p) { return p[0] < 150; }
bool sky(const unsigned char* p) { return p[2] > p[0] + 40 && p[2] > p[1] + 20; }
bool black(const unsigned char* p) { return p[0] < 20 && p[1] < 20 && p[2] < 20; }

// The bright channels of the editor's status line at 640 x 480 (the row at y 284; the map shows
// faintly through the panel, so only its bright pixels).
std::string status_view(const screen_picture& picture)
{
    std::string bits;
    for (int y = 284; y < 292 && y < picture.height; y++)
        for (int x = 2; x < 82 && x < picture.width; x++)
            for (int c = 0; c < 3; c++)
                bits += picture.at(x, y)[c] > 150 ? '1' : '0';
    return bits;
}

// Two presses held while the map is left, one through Esc's menu, one through Tab round the
// views, each released there; back in the map the pointer rests over untouched ground.
TEST(editor_tools_program_gl_test, a_press_released_over_the_menu_or_another_view_ends_there)
{
    constexpr int width = 640, height = 480;
    editor_run run(width, height);
    ASSERT_NO_FATAL_FAILURE(start_editor_run(&run));
    const own_x_server& x = run.x;
    const std::string &track = run.track, &data = run.data;
    program_process& game = run.game;
    // Each key waits for the screen it is meant for: the main menu's first row in focus at
    // (20, 60), the panel's Raise row in focus at (10, 3), the HUD's black map in the top right
    // corner in the orbit and riding views but not in the free camera's. A press waits for the
    // brush's first step, which the status line shows: the step comes in the tick of the press,
    // and no earlier frame shows a new status. Where the pointer rests afterwards, the screen
    // must stay still and the status show no step.
    auto shows = [&](int px, int py, colour_test test) {
        return wait_for_screen(
            x.display,
            [&](const screen_picture& p) {
                return px < p.width && py < p.height && test(p.at(px, py));
            },
            program_time_limit);
    };
    auto xdotool = [&](const std::vector<std::string>& args) {
        std::vector<std::string> command = {"xdotool"};
        command.insert(command.end(), args.begin(), args.end());
        return run_x_command(x.display, command) == 0;
    };
    auto key = [&](const std::string& name) { return type_keys(x.display, name) == 0; };
    // The screen the same over this many looks in a row.
    auto still = [&](int looks) {
        std::string last;
        int same = -1;
        return wait_for_screen(
            x.display,
            [&](const screen_picture& p) {
                same = p.rgb == last ? same + 1 : 0;
                last = p.rgb;
                return same >= looks;
            },
            program_time_limit);
    };
    std::string stepped;
    auto press = [&](int px, int py) {
        screen_picture before, after;
        if (!xdotool({"mousemove", std::to_string(px), std::to_string(py)}) || !still(3) ||
            !capture_screen(x.display, &before) || !xdotool({"mousedown", "1"}))
            return false;
        std::string was = status_view(before);
        bool met = wait_for_screen(
            x.display, [&](const screen_picture& p) { return status_view(p) != was; },
            program_time_limit, &after);
        stepped = status_view(after);
        return met;
    };
    auto status_unlike_the_step = [&] {
        screen_picture now;
        return capture_screen(x.display, &now) && status_view(now) != stepped;
    };
    ASSERT_TRUE(shows(20, 60, light));
    ASSERT_TRUE(key("Escape") && shows(20, 60, not_light));
    ASSERT_TRUE(key("Tab") && shows(10, 3, light));
    ASSERT_TRUE(press(250, 100));
    ASSERT_TRUE(key("Escape") && shows(20, 60, light));
    ASSERT_TRUE(xdotool({"mouseup", "1"}) && key("Escape") && shows(20, 60, not_light));
    ASSERT_TRUE(xdotool({"mousemove", "550", "100"}) && still(5));
    EXPECT_TRUE(status_unlike_the_step()) << "the status shows a brush step after the menu";
    ASSERT_TRUE(press(250, 380));
    ASSERT_TRUE(key("Tab") && shows(10, 3, sky) && shows(630, 10, black));
    ASSERT_TRUE(xdotool({"mouseup", "1"}));
    ASSERT_TRUE(key("Tab") && shows(630, 10, sky));
    ASSERT_TRUE(key("Tab") && shows(630, 10, black));
    ASSERT_TRUE(key("Tab") && shows(10, 3, light));
    ASSERT_TRUE(xdotool({"mousemove", "550", "380"}) && still(5));
    EXPECT_TRUE(status_unlike_the_step()) << "the status shows a brush step after the views";
    saved_heights heights;
    ASSERT_NO_FATAL_FAILURE(save_and_read_heights(x.display, &game, data, track, &heights));
    const terrain_data &a = *heights.before.record, &b = *heights.after.record;
    float step = heights.step;
    // The map opens on the terrain's centre at Zoom 1, half the world in the window's height;
    // Radius 64 and Focus 0.5.
    float per_pixel = a.world_size / (2.0f * height), reach = 64 * per_pixel;
    struct Case {
        const char* what;
        int px, py;
        float raised;
    } cases[] = {
        {"pressed before the menu", 250, 100, 8},
        {"rested on after the menu", 550, 100, 0},
        {"pressed before the views", 250, 380, 8},
        {"rested on after the views", 550, 380, 0},
    };
    for (const Case& c : cases) {
        float cx = a.world_size / 2 + (c.px - width / 2) * per_pixel;
        float cz = a.world_size / 2 + (c.py - height / 2) * per_pixel;
        int checked = 0, off = 0;
        double rise = 0;
        for (int j = 0; j < a.dim; j++) {
            for (int i = 0; i < a.dim; i++) {
                float d = std::hypot(i * a.sample_spacing - cx, j * a.sample_spacing - cz);
                if (d >= 0.45f * reach)
                    continue;
                size_t k = (size_t)j * a.dim + i;
                off += !(std::fabs(b.heights[k] - (a.heights[k] + c.raised)) <= step);
                rise += b.heights[k] - a.heights[k];
                checked++;
            }
        }
        EXPECT_GT(checked, 100) << c.what;
        EXPECT_EQ(off, 0) << "samples not " << c.raised << " ft up, " << c.what << " (on average "
                          << rise / (checked > 0 ? checked : 1) << ")";
    }
}

} // namespace

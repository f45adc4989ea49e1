// The command line: argument lists against the settings they leave, the status and the exact
// bytes written to standard error; and seeded hostile lists that must end cleanly.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "bike/wheel_settings.h"
#include "race/command_line.h"
#include "race/line_files.h"
#include "race/net_client.h"
#include "race/settings.h"
#include "resources/start_settings.h"
#include "terrain/ground_spans.h"
#include "terrain/terrain_settings.h"

namespace {

// The status that lets the program start. It is negative so that it cannot be mistaken for an exit
// status such as the 1 given for bad arguments.
constexpr int go_on = -1;

// The parser leaves its results in globals, so without this a case could pass on what an earlier
// list had set. The values here are also the ones that the cases for missing or refused arguments
// expect to find unchanged.
void reset_parsed_values()
{
    reset_launch_options();
    debug_level = 0;
    texture_skip_levels = 1;
    ground_ring_level = 1;
    roost_frequency = 1000;
    erode_strength = 0;
    terrain_detail = 0.125f / 70;
    model_lod_scale = 1;
    model_lod_bias = 0;
    no_vertex_arrays = 0;
    editor_enabled = 0;
    line_learning = 0;
    window_xres = 640;
    window_yres = 480;
    draw_fps = draw_time = draw_render_stats = 0;
    // The ping display is the one of these that starts switched on, so a case has to pass 0 to
    // show that the option works.
    draw_ping = 1;
    net_client.server_address = net_client.password = nullptr;
    // --connect also changes the Multiplayer page's field, so clearing the address alone would not
    // undo it.
    set_text_field(&server_name_field, "localhost");
    net_client.fake_lag = 0;
    net_client.fake_loss = 0;
}

struct parsed {
    int status;
    std::string errors;
};

// Runs the parser with standard error captured and returns both outcomes together. The list holds
// no program name, so its first element is already an argument. The braces evaluate in order, and
// the capture is ended by the call that fetches the text.
parsed parse(const std::vector<const char*>& args)
{
    testing::internal::CaptureStderr();
    int status = parse_command_line(int(args.size()), args.data());
    return {status, testing::internal::GetCapturedStderr()};
}

struct command_case {
    std::vector<const char*> args;
    int status;
    const char* errors;
    // Called after the parse, since it reads the globals as they are at that moment. A case that
    // only concerns the status and message returns true.
    std::function<bool()> holds; // what the options leave
};

// Treats null as a value: two nulls are the same, and a null never equals a text. strcmp is
// reached only when both pointers are set.
bool same(const char* a, const char* b) { return a && b ? strcmp(a, b) == 0 : a == b; }

// A value may follow its option or be attached with an equals sign, but an option without a value
// refuses an attached one, as --nosound=1 shows. After a lone -- everything is a file name, even
// --nosound, and a second file name is an error. When an option is repeated the last one wins.
TEST(command_line_test, argument_lists_give_their_settings_status_and_messages)
{
    // Numbers out of range are mostly brought to the nearest limit: --erode 250 gives 100 and
    // --texture-detail 9 gives 4. Trailing text is dropped, so 2x is 2. Options differ on text
    // that is no number: --erode and --detail end with status 1, --width keeps its old value and
    // --zdepth becomes 0. A missing value also differs: --erode reports it, --height ignores it
    // and --track clears the name.
    const command_case cases[] = {
        {{}, go_on, "", [] { return !launch.demo_file && launch.colour_bits == 16; }},
        {{"--detail", "2"}, go_on, "", [] { return terrain_detail == 2; }},
        {{"--detail=2"}, go_on, "", [] { return terrain_detail == 2; }},
        {{"--detail="}, 1, "Bad arg for --detail\n", [] { return true; }},
        {{"--nosound=1"}, 1, "bad option '--nosound=1'\n", [] { return !launch.no_sound; }},
        {{"--bogus"}, 1, "bad option '--bogus'\n", [] { return true; }},
        {{"-x.zrdemo"}, 1, "bad option '-x.zrdemo'\n", [] { return true; }},
        {{"--", "-x.zrdemo"}, go_on, "", [] { return same(launch.demo_file, "-x.zrdemo"); }},
        {{"--"}, go_on, "", [] { return !launch.demo_file; }},
        {{"--", "--nosound"}, go_on, "",
            [] { return same(launch.demo_file, "--nosound") && !launch.no_sound; }},
        {{"a.zrdemo"}, go_on, "", [] { return same(launch.demo_file, "a.zrdemo"); }},
        {{"a.zrdemo", "b.zrdemo"}, 1, "Too many files!\n", [] { return true; }},
        {{"--erode"}, 1, "Bad arg for --erode\n", [] { return erode_strength == 0; }},
        {{"--erode", "-5"}, go_on, "", [] { return erode_strength == 0; }},
        {{"--erode", "250"}, go_on, "", [] { return erode_strength == 100; }},
        {{"--erode", "nan"}, 1, "Bad arg for --erode\n", [] { return true; }},
        {{"--roostfrequency", "5000"}, go_on, "", [] { return roost_frequency == 1000; }},
        {{"--roostfrequency", "99999999999"}, 1, "Bad arg for --roostfrequency\n",
            [] { return roost_frequency == 1000; }},
        {{"--texture-detail", "9"}, go_on, "",
            [] { return texture_skip_levels == 4 && ground_ring_level == 4; }},
        {{"--texture-detail", "2x"}, go_on, "",
            [] { return texture_skip_levels == 2 && ground_ring_level == 2; }},
        {{"--texture-detail", "x"}, 1, "Bad arg for --texture-detail\n", [] { return true; }},
        {{"--ground-texture-detail", "-3"}, go_on, "",
            [] { return ground_ring_level == 0 && texture_skip_levels == 1; }},
        {{"--lod-scale", "0"}, go_on, "", [] { return model_lod_scale == 0.000001f; }},
        {{"--lod-bias", "-7.5"}, go_on, "", [] { return model_lod_bias == -7.5f; }},
        {{"--lock-fps", "30"}, go_on, "", [] { return launch.lock_fps == 30; }},
        {{"--lock-fps", "-1"}, go_on, "", [] { return launch.lock_fps == -1; }},
        {{"--lock-fps", "nan"}, 1, "Bad arg for --lock-fps\n", [] { return launch.lock_fps == 0; }},
        {{"--lock-fps", "inf"}, 1, "Bad arg for --lock-fps\n", [] { return true; }},
        {{"--lock-fps", "1e-30"}, 1, "Bad arg for --lock-fps\n", [] { return true; }},
        {{"--lock-fps", "1e60"}, 1, "Bad arg for --lock-fps\n", [] { return true; }},
        {{"--fake-lag", "5000"}, go_on, "", [] { return net_client.fake_lag == 1; }},
        {{"--fake-loss", "150"}, go_on, "", [] { return net_client.fake_loss == 100; }},
        {{"--chase-center", "1,2"}, 1, "Bad arg for --chase-center\n",
            [] { return launch.chase_centre[1] == 2.52f; }},
        {{"--chase-center", "1, 2,3"}, go_on, "",
            [] {
                // A blank may follow a comma but not stand before it, so "1 ,2,3" is refused. All
                // three numbers are needed: "1,2" is an error and leaves the middle coordinate at
                // its start value.
                return launch.chase_centre[0] == 1 && launch.chase_centre[1] == 2 &&
                    launch.chase_centre[2] == 3;
            }},
        {{"--chase-center", "1 ,2,3"}, 1, "Bad arg for --chase-center\n", [] { return true; }},
        {{"--chase-center"}, 1, "Bad arg for --chase-center\n", [] { return true; }},
        {{"--connect", "tarnel:race.example:19800"}, go_on, "",
            [] {
                // The Multiplayer page's Server field shows the address in use.
                return same(net_client.server_address, "race.example:19800") &&
                    strcmp(server_name_field.buffer, "race.example:19800") == 0;
            }},
        {{"--connect=host"}, go_on, "", [] { return same(net_client.server_address, "host"); }},
        {{"--password", "s3cret"}, go_on, "", [] { return same(net_client.password, "s3cret"); }},
        {{"--track", "tracks/a", "--track"}, go_on, "", [] { return !launch.track_name; }},
        {{"--track", "tracks/a", "--track", "tracks/b"}, go_on, "",
            [] { return same(launch.track_name, "tracks/b"); }},
        {{"--record-audio", "f.raw", "--record-video"}, go_on, "",
            [] { return same(launch.record_audio, "f.raw") && launch.record_video; }},
        {{"--width", "800", "--width", "1024"}, go_on, "", [] { return window_xres == 1024; }},
        {{"--width", "abc", "--height", "9x"}, go_on, "",
            [] { return window_xres == 640 && window_yres == 9; }},
        {{"--height"}, go_on, "", [] { return window_yres == 480; }},
        {{"--rotate-lineup", "3"}, go_on, "", [] { return launch.lineup_rotation == 3; }},
        {{"--depth", "24", "--zdepth", "x"}, go_on, "",
            [] { return launch.colour_bits == 24 && launch.depth_bits == 0; }},
        {{"--depth"}, go_on, "", [] { return launch.colour_bits == 16; }},
        {{"--draw-fps", "99999999999999"}, go_on, "", [] { return draw_fps == 2147483647; }},
        {{"--draw-fps", "1", "--draw-time", "2", "--draw-ping", "0", "--draw-render-stats", "3"},
            go_on, "",
            [] {
                // Four different values, so an option that wrote into its neighbour's setting
                // would show.
                return draw_fps == 1 && draw_time == 2 && draw_ping == 0 && draw_render_stats == 3;
            }},
        {{"--draw-ping"}, go_on, "", [] { return draw_ping == 1; }},
        {{"--bikes", "12"}, go_on, "--bikes doesn't do anything anymore\n", [] { return true; }},
        {{"--bikes"}, go_on, "--bikes doesn't do anything anymore\n", [] { return true; }},
        {{"--learn", "--nolearn"}, go_on, "", [] { return line_learning == 0; }},
        {{"--nolearn", "--learn"}, go_on, "", [] { return line_learning == 1; }},
        {{"--debug", "--super-debug"}, go_on, "", [] { return debug_level == 2; }},
        {{"--debug=1"}, 1, "bad option '--debug=1'\n", [] { return debug_level == 0; }},
        {{"--fugly", "--nosound", "--novertexarrays", "--practice", "--warp", "--editor",
             "--hidden-pause", "--hidden-hud", "--accurate-skip", "--glfinish",
             "--print-orientation"},
            go_on, "",
            [] {
                // The two hidden options are the reverse of the rest: they clear a flag that
                // starts set.
                return launch.fugly && launch.no_sound && no_vertex_arrays && launch.practice &&
                    launch.warp && editor_enabled && !launch.show_pause && !launch.show_hud &&
                    launch.accurate_skip && launch.gl_finish && launch.print_orientation;
            }},
        {{"--max-detail-distance", "12"}, go_on, "", [] { return true; }},
        {{"--max-detail-distance", "far"}, 1, "Bad arg for --max-detail-distance\n",
            [] { return true; }},
        {{"--erode", "3", "--bogus", "--erode", "4"}, 1, "bad option '--bogus'\n",
            [] { return erode_strength == 3; }},
    };
    // Each list is joined into one text for the failure messages, as the cases have no names. The
    // checks do not stop the loop, so one run shows every case that fails.
    for (const command_case& c : cases) {
        reset_parsed_values();
        parsed result = parse(c.args);
        std::string shown;
        for (const char* a : c.args)
            shown += std::string(" ") + a;
        // Parsing stops at the first bad argument but keeps what came before it: in the last case
        // the erode strength is 3, and the 4 after --bogus is not reached.
        EXPECT_EQ(result.status, c.status) << shown;
        EXPECT_EQ(result.errors, c.errors) << shown;
        EXPECT_TRUE(c.holds()) << shown;
    }
    reset_parsed_values();
}

TEST(command_line_test, nommx_clears_the_simd_flag)
{
    reset_parsed_values();
    // reset_parsed_values does not touch this flag, so the test has to put it back itself.
    int saved = use_mmx;
    // Set by hand, so that the clearing can be seen even where the flag was 0 already.
    use_mmx = 1;
    EXPECT_EQ(parse({"--nommx"}).status, go_on);
    EXPECT_EQ(use_mmx, 0);
    use_mmx = saved;
}

// Random lists of option names, attached and detached values, "--" and junk: every list ends
// with go on or status 1, never a crash or an overflow.
TEST(command_line_test, hostile_argument_lists_end_cleanly)
{
    // Beside real options this holds the edge cases of the syntax: the end-of-options mark, a
    // single dash, an empty argument and an unknown option.
    const char* const names[] = {"--fugly", "--texture-detail", "--roostfrequency", "--erode",
        "--detail", "--lod-scale", "--lock-fps", "--fake-lag", "--fake-loss", "--record-audio",
        "--rotate-lineup", "--bikes", "--width", "--height", "--depth", "--zdepth", "--draw-fps",
        "--track", "--connect", "--password", "--chase-center", "--", "-", "", "--x"};
    // Among these are the integers one past either end of a 32-bit int, numbers that overflow or
    // underflow a double, broken comma lists, and printf conversions, which would do harm if a
    // message used the argument as its format.
    const char* const values[] = {"nan", "-inf", "1e999", "-1e-999", "0x1p30", "2147483648",
        "-2147483649", "99999999999999999999", ",", ",,", "1,2,", "1,2,3,4", " ", "tarnel:", "=",
        "%s%n%x", "0", "-0", "+5", "0.0000000001"};
    // The seed is fixed and the generator's sequence is set by the standard, so a failing round
    // comes back on the next run.
    std::mt19937 generator(20240611);
    std::vector<std::string> storage;
    for (int round = 0; round < 2000; round++) {
        // The reset comes before the clear, so the server address and password are already null
        // when the strings of the last round are destroyed.
        reset_parsed_values();
        storage.clear();
        int count = int(generator() % 8);
        for (int i = 0; i < count; i++) {
            std::string a;
            // A quarter each: an option name, a bare value, a name with a value attached, and
            // junk. Neighbouring entries can thus also form an option with a detached value.
            switch (generator() % 4) {
            case 0:
                a = names[generator() % std::size(names)];
                break;
            case 1:
                a = values[generator() % std::size(values)];
                break;
            case 2:
                a = std::string(names[generator() % std::size(names)]) + "=" +
                    values[generator() % std::size(values)];
                break;
            default:
                // Up to 599 characters with codes 1 to 255. Zero is left out, as it would end the
                // argument early.
                for (int n = int(generator() % 600); n > 0; n--)
                    a += char(1 + generator() % 255);
                break;
            }
            storage.push_back(a);
        }
        // The pointers are taken only once storage is complete: a push_back can move the strings,
        // and short ones keep their characters inside the object, so earlier pointers would
        // dangle.
        std::vector<const char*> args;
        for (const std::string& a : storage)
            args.push_back(a.c_str());
        parsed result = parse(args);
        ASSERT_TRUE(result.status == go_on || result.status == 1) << result.status;
        // A value such as 1e999 reads as infinity and nan as a NaN; neither may get through to
        // these settings, whichever status was returned.
        ASSERT_TRUE(std::isfinite(launch.lock_fps) && std::isfinite(erode_strength) &&
            std::isfinite(terrain_detail));
    }
    reset_parsed_values();
}

} // namespace

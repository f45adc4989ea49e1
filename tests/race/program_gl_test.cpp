// The tarnel program on an X server of its own, as a player runs it: a race on the sample track
// ended by Ctrl+C, the video and audio capture, the Screenshot key, the robots' lines, and a
// game without a sound device saying so on screen.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <sys/wait.h>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

#include "resources/png_image.h"
#include "support/deadline.h"
#include "support/file_fixture.h"
#include "support/log_capture.h"
#include "support/program_screen.h"
#include "support/program_run.h"
#include "support/program_test.h"
#include "support/screen_text.h"

namespace {

constexpr int screen_width = 320;
constexpr int screen_height = 240;

// The sky: blue well above red and green.
bool sky_coloured(const unsigned char* p) { return p[2] > p[0] + 40 && p[2] > p[1] + 20; }
// The ground: grass or dirt, never blue above red and green.
bool ground_coloured(const unsigned char* p) { return p[2] < p[1] || p[2] < p[0]; }

bool close_to(const unsigned char* p, int r, int g, int b, int within)
{
    return std::abs(p[0] - r) <= within && std::abs(p[1] - g) <= within &&
        std::abs(p[2] - b) <= within;
}

using steady = std::chrono::steady_clock;

struct program_gl_test : program_test<> {
    program_gl_test() : program_test(screen_width, screen_height) {}
    std::string user = home + "/Tarnel";
    std::string log_path() { return user + "/lastlog.txt"; }
    // For a wait that failed: the game's log and what its X server said.
    std::string what_happened()
    {
        return "game's log:\n" + read_whole_file(log_path()) + "\nX server " + x.display + ":\n" +
            x.errors();
    }
    // The race is set up once the restart has placed the bikes (the log flushes until then),
    // and the frame loop runs once it draws the main menu the game opens on.
    void wait_for_race()
    {
        ASSERT_TRUE(wait_for_text(log_path(), "MB texture memory used", program_time_limit))
            << what_happened();
        ASSERT_TRUE(wait_for_main_menu(x.display, program_time_limit)) << what_happened();
    }
    // Esc closes the main menu; once it has gone, a tick has taken the key and the game's keys
    // reach the race.
    void close_menu()
    {
        ASSERT_EQ(type_keys(x.display, "Escape"), 0);
        ASSERT_TRUE(wait_for_screen(
            x.display, [](const screen_picture& p) { return !main_menu_shown(p); },
            program_time_limit))
            << what_happened();
    }
    // Types the keys, the last of them the Screenshot key, and waits for the picture: the keys
    // before it act in the ticks before the frame it saves.
    void keys_then_shot(const std::string& keys, const std::string& shot)
    {
        EXPECT_EQ(type_keys(x.display, keys), 0);
        EXPECT_TRUE(wait_until([&] { return file_exists(shot); }, program_time_limit))
            << shot << "\n"
            << what_happened();
    }
};

size_t find_after(const std::string& text, const std::string& what, size_t from)
{
    size_t at = text.find(what, from);
    return at == std::string::npos ? at : at + what.size();
}

TEST_F(program_gl_test, ctrl_c_ends_a_race_through_the_shutdown)
{
    env.push_back("ZEPL_OPTIONS=[physics-threads:3]");
    program_process game = start_program(
        {"--track", "tracks/riverside", "--nosound", "--debug", "--password", "hunter2"}, env);
    ASSERT_NO_FATAL_FAILURE(wait_for_race());
    auto interrupted = steady::now();
    program_result result = interrupt_program(&game, program_time_limit);
    double seconds = std::chrono::duration<double>(steady::now() - interrupted).count();
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_GE(seconds, 1.0); // the shutdown's closing pause
    EXPECT_LT(seconds, 30 * time_scale());
    std::string log = read_whole_file(log_path());
    size_t at = find_after(log, "tracks/riverside -> Riverside MX\n", 0);
    ASSERT_NE(at, std::string::npos) << log;
    at = find_after(log, "GL_VENDOR: ", at);
    ASSERT_NE(at, std::string::npos);
    at = find_after(log, "GL_RENDERER: ", at);
    ASSERT_NE(at, std::string::npos);
    // The world step's pool is made once, with the physics world, and joined at the shutdown.
    EXPECT_NE(log.find("Physics threads: 3\n", at), std::string::npos) << log;
    EXPECT_EQ(log.find("Physics threads:", log.find("Physics threads:") + 1), std::string::npos);
    // The shutdown frees the bikes, then the track.
    size_t bikes = log.rfind("Deallocating bikes\n"),
           done = log.rfind("Finished deallocating bikes\n"),
           track = log.rfind("Deallocating track\n");
    ASSERT_NE(track, std::string::npos);
    EXPECT_LT(at, bikes);
    EXPECT_LT(bikes, done);
    EXPECT_LT(done, track);
    EXPECT_EQ(log.find("hunter2"), std::string::npos);
}

TEST_F(program_gl_test, frames_stream_to_standard_output_and_audio_to_its_file)
{
    std::string audio = home + "/capture.raw";
    program_process game = start_program({"--track", "tracks/riverside", "--lock-fps", "32",
                                             "--record-video", "--record-audio", audio},
        env);
    // Read whole frames for a while: each is a P6 picture of the window.
    const std::string header =
        "P6\n" + std::to_string(screen_width) + " " + std::to_string(screen_height) + "\n255\n";
    const size_t frame_size = header.size() + size_t(screen_width) * screen_height * 3;
    std::string stream;
    ASSERT_TRUE(read_output_until(
        &game, &stream, [&](const std::string& s) { return s.size() >= 3 * frame_size; },
        program_time_limit))
        << "standard output ended early";
    for (int f = 0; f < 3; f++) {
        ASSERT_EQ(stream.compare(f * frame_size, header.size(), header), 0) << f;
        const unsigned char* pixel =
            reinterpret_cast<const unsigned char*>(stream.data() + f * frame_size + header.size());
        // The frame's top row, which comes first, is sky.
        EXPECT_TRUE(sky_coloured(pixel)) << f;
    }
    // Four ticks a frame at 32 frames a second, 1380 bytes of 8-bit stereo a tick.
    auto size_of = [&] {
        std::error_code error;
        auto n = std::filesystem::file_size(audio, error);
        return error ? uintmax_t(0) : n;
    };
    // Keep reading meanwhile: a game blocked on a full pipe writes no audio either.
    uintmax_t first = size_of();
    EXPECT_TRUE(wait_until(
        [&] {
            stream.clear();
            read_output_until(
                &game, &stream, [](const std::string& s) { return s.size() >= (1u << 20); }, 1);
            return size_of() > first;
        },
        20));
    // The reader goes away: the capture stops, the game goes on and ends normally. It still
    // draws what its keys do: esc closes the main menu it opened on, and opens it again.
    close(game.out);
    game.out = -1;
    ASSERT_TRUE(wait_for_main_menu(x.display, program_time_limit)) << what_happened();
    ASSERT_NO_FATAL_FAILURE(close_menu());
    ASSERT_EQ(type_keys(x.display, "Escape"), 0);
    EXPECT_TRUE(wait_for_main_menu(x.display, program_time_limit))
        << "the game ended with its reader";
    program_result result = interrupt_program(&game, program_time_limit);
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(size_of() % 1380, 0u);
    EXPECT_NE(
        read_whole_file(log_path()).find("Video capture stopped: standard output: Broken pipe\n"),
        std::string::npos);
}

TEST_F(program_gl_test, the_screenshot_key_saves_the_window)
{
    program_process game = start_program({"--track", "tracks/riverside", "--nosound"}, env);
    ASSERT_NO_FATAL_FAILURE(wait_for_race());
    std::string shot = user + "/screenshot001.png";
    ASSERT_NO_FATAL_FAILURE(close_menu());
    keys_then_shot("s", shot);
    program_result result = interrupt_program(&game, program_time_limit);
    EXPECT_EQ(result.status, 0) << result.err;
    unsigned char* pixels = nullptr;
    int width = 0, height = 0, channels = 0;
    char* text = nullptr;
    ASSERT_TRUE(read_png(shot.c_str(), &pixels, &width, &height, &channels, &text));
    EXPECT_EQ(width, screen_width);
    EXPECT_EQ(height, screen_height);
    EXPECT_TRUE(sky_coloured(pixels)); // the picture's top row is sky
    free(pixels);
    free(text);
    EXPECT_NE(read_whole_file(log_path()).find("Saved \"screenshot001.png\""), std::string::npos);
}

// From the robot's saddle, Tab turns to the orbit view, where the robot's bike stands on the
// ground under the sky: with the shader programs and with fixed function alike, whether the
// configuration or the driver turns them off.
TEST_F(program_gl_test, tab_shows_the_robots_bike_in_the_orbit_view)
{
    struct Case {
        const char* what;
        std::vector<std::string> extra_env;
        const char* config; // null: the one the last run wrote
        const char* shot;
    } cases[] = {
        {"shader programs", {}, nullptr, "/screenshot001.png"},
        {"use_shader=No", {}, "use_shader=No\n", "/screenshot002.png"},
        // Without fragment shaders the programs are never built.
        {"no fragment shaders", {"MESA_EXTENSION_OVERRIDE=-GL_ARB_fragment_shader"},
            "use_shader=Yes\n", "/screenshot003.png"},
    };
    for (const Case& c : cases) {
        if (c.config)
            write_whole_file(user + "/config", c.config);
        std::vector<std::string> run_env = env;
        run_env.insert(run_env.end(), c.extra_env.begin(), c.extra_env.end());
        std::filesystem::remove(log_path());
        // The HUD covers the corners; the scene alone is checked here.
        program_process game =
            start_program({"--track", "tracks/riverside", "--nosound", "--hidden-hud"}, run_env);
        ASSERT_NO_FATAL_FAILURE(wait_for_race()) << c.what;
        std::string shot = user + c.shot;
        ASSERT_NO_FATAL_FAILURE(close_menu()) << c.what;
        keys_then_shot("Tab s", shot);
        program_result result = interrupt_program(&game, program_time_limit);
        EXPECT_EQ(result.status, 0) << c.what << result.err;
        std::string log = read_whole_file(log_path());
        for (const char* line : {"GL_VENDOR: ", "GL_RENDERER: ", "GL_VERSION: ", "GL_EXTENSIONS: ",
                 "8 texture units\n"})
            EXPECT_NE(log.find(line), std::string::npos) << c.what << ": " << line;

        unsigned char* pixels = nullptr;
        int width = 0, height = 0, channels = 0;
        char* text = nullptr;
        ASSERT_TRUE(read_png(shot.c_str(), &pixels, &width, &height, &channels, &text)) << c.what;
        ASSERT_EQ(width, screen_width);
        auto at = [&](int x, int y) { return pixels + 3 * (size_t(y) * width + x); };
        int sky = 0, ground = 0, bike = 0;
        for (int x = 0; x < width; x++) {
            sky += sky_coloured(at(x, 2));
            ground += ground_coloured(at(x, height - 3));
        }
        // The bike's grey tyres and the rider's gear, near the middle of the view.
        for (int y = height / 3; y < 2 * height / 3; y++)
            for (int x = width / 3; x < 2 * width / 3; x++) {
                const unsigned char* p = at(x, y);
                int low = std::min({p[0], p[1], p[2]}), high = std::max({p[0], p[1], p[2]});
                bike += high - low < 24 && low > 120;
            }
        EXPECT_EQ(sky, width) << c.what;
        EXPECT_EQ(ground, width) << c.what;
        EXPECT_GT(bike, 20) << c.what;
        free(pixels);
        free(text);
    }
}

// The start-up race's robot picks its lines; with --learn the lines are saved on exit into the
// per-user folder and read from there by the next start.
struct program_lines_test : program_gl_test {
    std::string lines = user + "/tracks/riverside/lines_novice";
    // A race with --debug, ended by Ctrl+C once a tick has run (one took the key that closed
    // the menu); the log.
    std::string race(const std::vector<std::string>& extra)
    {
        std::vector<std::string> args = {"--track", "tracks/riverside", "--nosound", "--debug"};
        args.insert(args.end(), extra.begin(), extra.end());
        program_process game = start_program(args, env);
        wait_for_race();
        close_menu();
        program_result result = interrupt_program(&game, program_time_limit);
        EXPECT_EQ(result.status, 0) << result.err;
        return read_whole_file(log_path());
    }
};

TEST_F(program_lines_test, the_robot_of_the_start_up_race_picks_its_lines)
{
    std::string log = race({});
    EXPECT_NE(log.find("auto pilot: picking "), std::string::npos) << log;
    EXPECT_FALSE(file_exists(lines)); // not learning: nothing is written
}

TEST_F(program_lines_test, learnt_lines_are_saved_on_exit_and_read_back_from_the_user_folder)
{
    race({"--learn"});
    std::string saved = read_whole_file(lines);
    ASSERT_EQ(saved.compare(0, 8, "ct03 15\n"), 0) << saved.substr(0, 100);

    // A file of one line in the first segment and none elsewhere shadows the seed lines.
    std::string one = "ct03 15\n1\n2 100 200 0 1000000 1000000 0 0 0\n"
                      "[230 9 157] 0 0\n[240 9 157] 10 0\n";
    for (int s = 1; s < 15; s++)
        one += "0\n";
    write_whole_file(lines, one);
    std::string log = race({});
    EXPECT_NE(log.find("0: 1\n"), std::string::npos) << log;
    EXPECT_NE(log.find("1: 0\n"), std::string::npos) << log;
    EXPECT_EQ(read_whole_file(lines), one); // without --learn it is not written again
}

TEST_F(program_gl_test, without_a_track_the_title_fills_the_screen)
{
    program_process game = start_program({"--nosound"}, env);
    // The main menu dims the title: close it, and capture until the title's sky shows at the
    // top-left corner.
    ASSERT_TRUE(wait_for_main_menu(x.display, program_time_limit)) << what_happened();
    ASSERT_NO_FATAL_FAILURE(close_menu());
    screen_picture shot;
    EXPECT_TRUE(wait_for_screen(
        x.display, [](const screen_picture& p) { return close_to(p.at(0, 0), 26, 38, 89, 8); },
        program_time_limit, &shot))
        << what_happened();
    program_result result = interrupt_program(&game, program_time_limit);
    EXPECT_EQ(result.status, 0) << result.err;
    ASSERT_EQ(shot.width, screen_width);
    ASSERT_EQ(shot.height, screen_height);
    // 4:3 cuts the 2:1 title at the sides only: its dusk sky along the top edge, the track's
    // brown along the bottom one, and no black left over.
    for (int x : {0, screen_width / 2, screen_width - 1}) {
        const unsigned char* top = shot.at(x, 0);
        EXPECT_TRUE(close_to(top, 26, 38, 89, 8))
            << x << ": " << int(top[0]) << " " << int(top[1]) << " " << int(top[2]);
    }
    for (int x : {0, screen_width / 2}) {
        const unsigned char* bottom = shot.at(x, screen_height - 1);
        EXPECT_TRUE(close_to(bottom, 77, 51, 31, 12))
            << x << ": " << int(bottom[0]) << " " << int(bottom[1]) << " " << int(bottom[2]);
    }
}

TEST_F(program_gl_test, a_race_loads_with_its_texts_and_prints_the_eye_each_riding_frame)
{
    program_process game = start_program(
        {"--track", "tracks/riverside", "--nosound", "--lock-fps", "30", "--print-orientation"},
        env);
    ASSERT_NO_FATAL_FAILURE(wait_for_race());
    // Read until a dozen frames have printed, however slowly they come.
    std::string printed;
    read_output_until(
        &game, &printed,
        [](const std::string& s) { return std::count(s.begin(), s.end(), '\n') >= 12; },
        program_time_limit);
    program_result result = interrupt_program(&game, program_time_limit);
    EXPECT_EQ(result.status, 0) << result.err;
    result.out = printed + result.out;
    std::string log = read_whole_file(log_path());
    size_t resetting = log.find("Resetting...\n"), track = log.find("Loading track...\n"),
           bikes = log.find("Loading bikes...\n");
    ASSERT_NE(resetting, std::string::npos) << log;
    EXPECT_LT(resetting, track);
    EXPECT_LT(track, bikes);
    // One line a frame: each a thirtieth of a second of race ticks after the one before.
    std::vector<double> times;
    for (size_t at = result.out.find("t="); at != std::string::npos;
         at = result.out.find("\nt=", at + 1)) {
        double t = 0;
        float v[9];
        const char* line = result.out.c_str() + at + (result.out[at] == '\n');
        ASSERT_EQ(sscanf(line, "t=%lf p0=%f p1=%f p2=%f x0=%f x1=%f x2=%f z0=%f z1=%f z2=%f", &t,
                      &v[0], &v[1], &v[2], &v[3], &v[4], &v[5], &v[6], &v[7], &v[8]),
            10)
            << line;
        times.push_back(t);
    }
    ASSERT_GE(times.size(), 10u) << result.out;
    for (size_t i = 1; i < times.size(); i++) {
        double step = (times[i] - times[i - 1]) * 128;
        EXPECT_TRUE(std::fabs(step - 4) < 1e-3 || std::fabs(step - 5) < 1e-3) << step;
    }
}

TEST_F(program_gl_test, the_hud_stands_in_its_corners_unless_hidden)
{
    for (bool hidden : {false, true}) {
        std::vector<std::string> args = {
            "--track", "tracks/riverside", "--nosound", "--lock-fps", "30", "--record-video"};
        if (hidden)
            args.push_back("--hidden-hud");
        program_process game = start_program(args, env);
        std::string stream;
        size_t frame_end = 0;
        screen_picture frame;
        auto next_frame = [&] {
            return read_output_until(
                &game, &stream,
                [&](const std::string& s) { return parse_ppm(s, frame_end, &frame, &frame_end); },
                program_time_limit);
        };
        // The video leaves out the main menu the game opens on.
        for (int i = 0; i < 11; i++)
            ASSERT_TRUE(next_frame()) << "no frame " << i;
        // The pit board's white panel, the dial's dark face below its centre with the yellow
        // gear digit in it, the map's black ground.
        const unsigned char* board = frame.at(63, 203);
        const unsigned char* face = frame.at(292, 226);
        const unsigned char* digit = frame.at(292, 212);
        const unsigned char* map = frame.at(266, 54);
        bool board_shown = close_to(board, 255, 255, 255, 0);
        bool face_shown = face[0] < 70 && face[1] < 70 && face[2] < 80;
        bool digit_shown = digit[0] > 150 && digit[1] > 130 && digit[2] < 120;
        bool map_shown = close_to(map, 0, 0, 0, 30);
        if (hidden) {
            EXPECT_FALSE(board_shown);
            EXPECT_FALSE(digit_shown);
            EXPECT_FALSE(map_shown);
        } else {
            EXPECT_TRUE(board_shown)
                << int(board[0]) << " " << int(board[1]) << " " << int(board[2]);
            EXPECT_TRUE(face_shown) << int(face[0]) << " " << int(face[1]) << " " << int(face[2]);
            EXPECT_TRUE(digit_shown)
                << int(digit[0]) << " " << int(digit[1]) << " " << int(digit[2]);
            EXPECT_TRUE(map_shown) << int(map[0]) << " " << int(map[1]) << " " << int(map[2]);
        }
        close(game.out);
        game.out = -1;
        program_result result = interrupt_program(&game, program_time_limit);
        EXPECT_EQ(result.status, 0) << result.err;
    }
}

// Tab twice turns from the saddle through the orbit view to the free camera; a digit looks
// through a trackside camera with the running order along the top and the lap box at its right
// end, and '0' goes back to the free camera alone.
TEST_F(program_gl_test, digits_choose_a_trackside_camera_with_its_ticker)
{
    program_process game = start_program({"--track", "tracks/riverside", "--nosound"}, env);
    ASSERT_NO_FATAL_FAILURE(wait_for_race());
    ASSERT_NO_FATAL_FAILURE(close_menu());
    // Each picture is waited for before the next keys.
    keys_then_shot("Tab Tab s", user + "/screenshot001.png");
    keys_then_shot("1 s", user + "/screenshot002.png");
    keys_then_shot("0 s", user + "/screenshot003.png");
    program_result result = interrupt_program(&game, program_time_limit);
    EXPECT_EQ(result.status, 0) << result.err;
    const float row = screen_height / 40.0f; // the ticker's rows
    const int band = int(1.75f * row);       // below the names, on the cells' black ground
    for (int n = 1; n <= 3; n++) {
        std::string shot = user + "/screenshot00" + std::to_string(n) + ".png";
        unsigned char* pixels = nullptr;
        int width = 0, height = 0, channels = 0;
        char* text = nullptr;
        ASSERT_TRUE(read_png(shot.c_str(), &pixels, &width, &height, &channels, &text)) << n;
        ASSERT_EQ(width, screen_width);
        auto at = [&](int x, int y) { return pixels + 3 * (size_t(y) * width + x); };
        bool trackside = n == 2;
        for (int x : {screen_width / 4, screen_width / 2}) {
            const unsigned char* p = at(x, band);
            if (trackside)
                EXPECT_TRUE(close_to(p, 0, 0, 0, 0))
                    << x << ": " << int(p[0]) << " " << int(p[1]) << " " << int(p[2]);
            else
                EXPECT_TRUE(sky_coloured(p)) << n << " " << x;
        }
        // The lap box's right end, beside its text: green while the first lap is under way.
        const unsigned char* box = at(screen_width - 3, band);
        EXPECT_EQ(close_to(box, 0, 255, 0, 0), trackside) << n;
        free(pixels);
        free(text);
    }
}

// A game run on a 1024 x 1024 screen, in a home of its own (the setup may put files there), that
// plays on and tells the player of something once: a row of its overlay begins with shown, and its
// log holds line once.
struct program_sound_gl_test : testing::Test {
    own_x_server x{1024, 1024};
    std::string home = make_temporary_folder("home");
    void expect_one_line(const std::vector<std::string>& args,
        const std::vector<std::string>& options, const std::string& shown, const std::string& line)
    {
        ASSERT_FALSE(x.display.empty()) << "Xvfb did not start";
        std::vector<std::string> env = window_run_env(home, x.display);
        env.insert(env.end(), options.begin(), options.end());
        program_process game = start_program(args, env);
        bool seen = wait_for_overlay(x.display, {shown}, program_time_limit);
        program_result result = interrupt_program(&game, program_time_limit);
        EXPECT_TRUE(seen);
        EXPECT_EQ(result.status, 0) << result.err;
        std::string log = read_whole_file(home + "/Tarnel/lastlog.txt");
        size_t at = log.find(line + "\n");
        EXPECT_NE(at, std::string::npos) << log;
        EXPECT_EQ(log.find(line, at + 1), std::string::npos) << log;
    }
};

// Without a sound device the game plays on silently and tells the player once, on screen.
TEST_F(program_sound_gl_test, no_sound_device_is_one_line_on_screen)
{
    const std::string line = "No sound device: playing without sound";
    // Neither sound driver opens.
    expect_one_line({}, {"ZEPL_OPTIONS=[dsnd:no][waveout:no]"}, line, line);
}

// The audio capture file cannot be made (a file stands where its folder should be): the game
// plays on and says once, on screen and in the log, which file was not written and why. The
// overlay wraps the line in its folder.
TEST_F(program_sound_gl_test, an_audio_file_that_cannot_be_made_is_one_line_on_screen)
{
    write_whole_file(home + "/blocker", "in the way");
    const std::string shown = "Audio not recorded: capture.raw: blocker is in the way";
    expect_one_line({"--record-audio", home + "/blocker/capture.raw"}, {}, shown,
        shown + " (in " + home + "/)");
    EXPECT_EQ(read_whole_file(home + "/blocker"), "in the way");
}

// The game opens its window while the test's screen captures and key typing come and go: the
// server must not reset as its last client leaves, since a reset refuses a client connecting
// just then. A reset clears the root window's properties, so one set by a client that has left
// must still be there for every client after it.
TEST(program_x_server_gl_test, a_root_window_property_outlives_the_client_that_set_it)
{
    own_x_server x{64, 64};
    ASSERT_FALSE(x.display.empty()) << "Xvfb did not start";
    auto xprop = [&](const std::vector<std::string>& args) {
        program_process run = start_executable("xprop", args, {"DISPLAY=" + x.display});
        return finish_program(&run, program_time_limit);
    };
    program_result set = xprop({"-root", "-f", "TARNEL_MARK", "8s", "-set", "TARNEL_MARK", "kept"});
    ASSERT_EQ(set.status, 0) << set.err << x.errors();
    // A reader that connects at once may come before the reset; the one after it cannot.
    for (int reader = 1; reader <= 3; reader++) {
        program_result read = xprop({"-root", "TARNEL_MARK"});
        EXPECT_EQ(read.status, 0) << reader << ": " << read.err << x.errors();
        EXPECT_NE(read.out.find("= \"kept\""), std::string::npos)
            << reader << ": " << read.out << x.errors();
    }
}

} // namespace

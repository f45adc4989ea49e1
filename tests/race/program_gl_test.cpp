// The tarnel program on an X server of its own, as a player runs it: a race on the sample track
// ended by Ctrl+C, the video and audio capture, and the Screenshot key.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <sys/wait.h>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

#include "resources/png_image.h"
#include "support/file_fixture.h"
#include "support/log_capture.h"
#include "support/program_run.h"

namespace {

constexpr double time_limit = 180; // seconds; sanitizer builds start slowly
constexpr int screen_width = 320;
constexpr int screen_height = 240;

// The sky: blue well above red and green.
bool sky_coloured(const unsigned char* p) { return p[2] > p[0] + 40 && p[2] > p[1] + 20; }
// The ground: grass or dirt, never blue above red and green.
bool ground_coloured(const unsigned char* p) { return p[2] < p[1] || p[2] < p[0]; }

using steady = std::chrono::steady_clock;

struct program_gl_test : testing::Test {
    own_x_server x{screen_width, screen_height};
    std::string home = make_temporary_folder("home");
    std::string user = home + "/Tarnel";
    std::vector<std::string> env;
    void SetUp() override
    {
        ASSERT_FALSE(x.display.empty()) << "Xvfb did not start";
        env = window_run_env(home, x.display);
    }
    std::string log_path() { return user + "/lastlog.txt"; }
    // Types the keys (an xdotool command) into the game's window, waits for the screenshot
    // file, then ends the game with Ctrl+C.
    program_result keys_then_end(
        program_process* game, const std::string& keys, const std::string& shot)
    {
        EXPECT_EQ(
            run_x_command(x.display,
                {"sh", "-c",
                    "xdotool windowfocus --sync $(xdotool search --name Tarnel | head -1) && " +
                        keys}),
            0);
        for (int i = 0; i < 200 && !file_exists(shot); i++)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        kill(game->pid, SIGINT);
        return finish_program(game, time_limit);
    }
    // The race is set up once the restart has placed the bikes; the log flushes until then.
    void wait_for_race()
    {
        ASSERT_TRUE(wait_for_text(log_path(), "MB texture memory used", time_limit))
            << read_whole_file(log_path());
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
    }
};

size_t find_after(const std::string& text, const std::string& what, size_t from)
{
    size_t at = text.find(what, from);
    return at == std::string::npos ? at : at + what.size();
}

TEST_F(program_gl_test, ctrl_c_ends_a_race_through_the_shutdown)
{
    program_process game = start_program(
        {"--track", "tracks/riverside", "--nosound", "--debug", "--password", "hunter2"}, env);
    wait_for_race();
    auto interrupted = steady::now();
    kill(game.pid, SIGINT);
    program_result result = finish_program(&game, time_limit);
    double seconds = std::chrono::duration<double>(steady::now() - interrupted).count();
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_GE(seconds, 1.0); // the shutdown's closing pause
    EXPECT_LT(seconds, 30.0);
    std::string log = read_whole_file(log_path());
    size_t at = find_after(log, "tracks/riverside -> Riverside MX\n", 0);
    ASSERT_NE(at, std::string::npos) << log;
    at = find_after(log, "GL_VENDOR: ", at);
    ASSERT_NE(at, std::string::npos);
    at = find_after(log, "GL_RENDERER: ", at);
    ASSERT_NE(at, std::string::npos);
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
    fcntl(game.out, F_SETFL, 0); // blocking reads
    char buffer[65536];
    while (stream.size() < 3 * frame_size) {
        ssize_t got = read(game.out, buffer, sizeof buffer);
        ASSERT_GT(got, 0) << "standard output ended early";
        stream.append(buffer, size_t(got));
    }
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
    uintmax_t first = size_of();
    std::this_thread::sleep_for(std::chrono::milliseconds(600));
    uintmax_t later = size_of();
    EXPECT_GT(later, first);
    // The reader goes away: the capture stops, the game goes on and ends normally.
    close(game.out);
    game.out = -1;
    std::this_thread::sleep_for(std::chrono::milliseconds(700));
    EXPECT_EQ(waitpid(game.pid, nullptr, WNOHANG), 0) << "the game ended with its reader";
    kill(game.pid, SIGINT);
    program_result result = finish_program(&game, time_limit);
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(size_of() % 1380, 0u);
    EXPECT_NE(read_whole_file(log_path()).find("Video capture stopped"), std::string::npos);
}

TEST_F(program_gl_test, the_screenshot_key_saves_the_window)
{
    program_process game = start_program({"--track", "tracks/riverside", "--nosound"}, env);
    wait_for_race();
    std::string shot = user + "/screenshot001.png";
    program_result result = keys_then_end(&game, "xdotool key s", shot);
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
        program_process game = start_program({"--track", "tracks/riverside", "--nosound"}, run_env);
        wait_for_race();
        std::string shot = user + c.shot;
        program_result result =
            keys_then_end(&game, "xdotool key Tab && sleep 0.5 && xdotool key s", shot);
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

} // namespace

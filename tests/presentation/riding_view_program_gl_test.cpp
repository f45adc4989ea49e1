// The riding view in the tarnel program on an X server of its own: after many frames with the
// HUD (the main menu's, then the race's), the Screenshot key's picture shows the bars with no
// number plate's back over them.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "resources/png_image.h"
#include "support/file_fixture.h"
#include "support/log_capture.h"
#include "support/program_run.h"

namespace {

constexpr double time_limit = 180; // seconds; sanitizer builds start slowly
constexpr int screen_width = 320, screen_height = 240;

TEST(riding_view_program_gl_test, no_plate_digits_over_the_bars_after_hud_frames)
{
    own_x_server x{screen_width, screen_height};
    ASSERT_FALSE(x.display.empty()) << "Xvfb did not start";
    std::string home = make_temporary_folder("home");
    std::string user = home + "/Tarnel", shot = user + "/screenshot001.png";
    program_process game = start_program(
        {"--track", "tracks/riverside", "--nosound"}, window_run_env(home, x.display));
    ASSERT_TRUE(wait_for_text(user + "/lastlog.txt", "MB texture memory used", time_limit))
        << read_whole_file(user + "/lastlog.txt");
    // The game opens on the main menu over the riding view: Escape closes it once its first row
    // shows in focus, and the Screenshot key goes once sky shows there instead.
    const char* script = R"sh(
        at() { xwd -root -silent | xwdtopnm 2>/dev/null |
            pnmcut -left 10 -top 30 -width 1 -height 1 | pnmtoplainpnm | tail -1; }
        wait_for() { n=0; until at | awk "{ exit !($1) }"; do
            n=$((n + 1)); [ $n -lt 900 ] || exit 2; sleep 0.2; done; }
        wait_for '$1 > 170 && $2 > 170 && $3 > 170'
        xdotool windowfocus --sync $(xdotool search --name Tarnel | head -1) || exit 1
        xdotool key Escape || exit 1
        wait_for '$3 > $1 + 40 && $3 > $2 + 20'
        xdotool key s
    )sh";
    EXPECT_EQ(run_x_command(x.display, {"sh", "-c", script}), 0);
    for (int i = 0; i < time_limit * 20 && !file_exists(shot); i++)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    kill(game.pid, SIGINT);
    program_result result = finish_program(&game, time_limit);
    EXPECT_EQ(result.status, 0) << result.err;

    unsigned char* pixels = nullptr;
    int width = 0, height = 0, channels = 0;
    char* text = nullptr;
    ASSERT_TRUE(read_png(shot.c_str(), &pixels, &width, &height, &channels, &text));
    free(text);
    ASSERT_EQ(width, screen_width);
    ASSERT_EQ(height, screen_height);
    // Between the pit board and the dial, from the bars down: the fork's top, the dirt and the
    // bars themselves, but none of the plate's black ink.
    int ink = 0, looked = 0;
    for (int y = height * 7 / 10; y < height; y++) {
        for (int x = width * 3 / 10; x < width * 7 / 10; x++) {
            const unsigned char* p = pixels + 3 * (size_t(y) * width + x);
            ink += std::max({p[0], p[1], p[2]}) < 40;
            looked++;
        }
    }
    free(pixels);
    EXPECT_GT(looked, 0);
    EXPECT_EQ(ink, 0) << "dark pixels over the bars";
}

} // namespace

// The riding view in the tarnel program on an X server of its own: after many frames with the
// HUD (the main menu's, then the race's), the Screenshot key's picture shows the bars with no
// number plate's back over them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "resources/png_image.h"
#include "support/deadline.h"
#include "support/file_fixture.h"
#include "support/log_capture.h"
#include "support/program_run.h"
#include "support/program_screen.h"

namespace {

constexpr int screen_width = 320, screen_height = 240;

TEST(riding_view_program_gl_test, no_plate_digits_over_the_bars_after_hud_frames)
{
    own_x_server x{screen_width, screen_height};
    ASSERT_FALSE(x.display.empty()) << "Xvfb did not start";
    std::string home = make_temporary_folder("home");
    std::string user = home + "/Tarnel", shot = user + "/screenshot001.png";
    program_process game = start_program(
        {"--track", "tracks/riverside", "--nosound"}, window_run_env(home, x.display));
    ASSERT_TRUE(wait_for_text(user + "/lastlog.txt", "MB texture memory used", program_time_limit))
        << read_whole_file(user + "/lastlog.txt");
    // The game opens on the main menu over the riding view: Escape closes it once its first row
    // shows in focus, and the Screenshot key goes once sky shows there instead.
    EXPECT_TRUE(wait_for_main_menu(x.display, program_time_limit));
    EXPECT_EQ(type_keys(x.display, "Escape"), 0);
    EXPECT_TRUE(wait_for_screen(
        x.display,
        [](const screen_picture& p) {
            const unsigned char* sky = p.at(10, 30);
            return sky[2] > sky[0] + 40 && sky[2] > sky[1] + 20;
        },
        program_time_limit));
    EXPECT_EQ(type_keys(x.display, "s"), 0);
    EXPECT_TRUE(wait_until([&] { return file_exists(shot); }, program_time_limit)) << shot;
    program_result result = interrupt_program(&game, program_time_limit);
    EXPECT_EQ(result.status, 0) << result.err;

    unsigned char* pixels = nullptr;
    int width = 0, height = 0, channels = 0;
    char* text = nullptr;
    ASSERT_TRUE(read_png(shot.c_str(), &pixels, &width, &height, &channels, &text));
    free(text);
    ASSERT_EQ(width, screen_width);
    ASSERT_EQ(height, screen_height);
    // Between the pit board and the dial, from the bars down: the fork's top, the dirt and the
    // bars themselves, but none of the plate's black ink. The bars' shaded underside keeps the
    // scene's ambient light (some channel above 20 however the rider sits); the ink is black.
    // The red bars cross the strip, so it holds at least its width of their red. They tilt as
    // the rider settles, so that no one row need be mostly red.
    int ink = 0, bar = 0;
    int left = width * 3 / 10, right = width * 7 / 10;
    for (int y = height * 7 / 10; y < height; y++) {
        for (int x = left; x < right; x++) {
            const unsigned char* p = pixels + 3 * (size_t(y) * width + x);
            ink += std::max({p[0], p[1], p[2]}) < 12;
            bar += p[0] > p[1] + 60 && p[0] > p[2] + 60;
        }
    }
    free(pixels);
    EXPECT_GT(bar, right - left) << "no bars between the pit board and the dial";
    EXPECT_EQ(ink, 0) << "black pixels over the bars";
}

} // namespace

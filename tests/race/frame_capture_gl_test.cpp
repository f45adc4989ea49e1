// The frame loop's drawn frame on the sample race: the --record-video stream reads the frame
// back before the loop's own texts go over it, so a client warming up records the picture a
// player without the notice would see, while a screenshot keeps the notice.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <functional>
#include <string>
#include <unistd.h>

#include "platform/display.h"
#include "race/command_line.h"
#include "race/frame_capture.h"
#include "race/frame_loop.h"
#include "race/net_client.h"
#include "race/race_restart.h"
#include "resources/bitmap_font.h"
#include "resources/data_folders.h"
#include "resources/png_image.h"
#include "support/file_fixture.h"
#include "support/font_fixture.h"
#include "support/gl_test_window.h"
#include "support/log_capture.h"
#include "support/sample_race.h"
#include "support/texture_fixture.h"
#include "support/saved_value.h"
#include "terrain/ground_textures.h"
#include "terrain/terrain_data.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

constexpr int width = scene_window_width, height = scene_window_height;

class frame_capture_gl_test : public sample_race_test {
  protected:
    // The screenshot's number comes from the counter and the files already there.
    saved_value<int> counter{screenshot_counter};
    saved_value<zepl_display*> display{game_display};
    // The fonts are made for the scene window's context, which no other test draws in.
    fonts_aside fonts = set_fonts_aside();
    std::string screenshot;
    void SetUp() override
    {
        ASSERT_NE(scene_test_window(), nullptr);
        sample_race_test::SetUp();
        screenshot = std::string(get_data_folder(0)) + "screenshot001.png";
        init_fonts();
        restart({{0, lineup_human}});
        ASSERT_NE(rider_slots[0], nullptr);
        view_mode = view_riding;
        // The ground textures around the eye settled, so frame after frame is the same.
        ASSERT_TRUE(draw_frame());
        for (int i = 0; i < 1000; i++)
            update_ground_textures(&terrain_record);
    }
    void TearDown() override
    {
        launch.record_video = 0;
        net_client.socket = -1;
        net_client.racing_slot = no_slot;
        view_mode = view_riding;
        if (!screenshot.empty())
            std::remove(screenshot.c_str());
        sample_race_test::TearDown();
        scene_test_window(); // the fonts' context
        put_fonts_back(fonts);
    }
    // The frames draw_frame writes to standard output meanwhile, each its P6 bytes.
    std::string video_of(const std::function<void()>& frames)
    {
        std::string path = temporary_path("video");
        fflush(stdout);
        int saved = dup(1);
        int file = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        dup2(file, 1);
        close(file);
        launch.record_video = 1;
        frames();
        launch.record_video = 0;
        fflush(stdout);
        dup2(saved, 1);
        close(saved);
        return read_whole_file(path);
    }
};

TEST_F(frame_capture_gl_test, the_video_leaves_out_the_warm_up_notice)
{
    const std::string header =
        "P6\n" + std::to_string(width) + " " + std::to_string(height) + "\n255\n";
    const size_t frame_size = header.size() + size_t(width) * height * 3;
    std::string video = video_of([&] {
        draw_frame();
        // Online, watching the own rider without a racing slot.
        net_client.socket = 1000;
        net_client.racing_slot = no_slot;
        request_screenshot();
        draw_frame();
        net_client.socket = -1;
    });
    ASSERT_EQ(video.size(), 2 * frame_size);
    ASSERT_EQ(video.compare(0, header.size(), header), 0);
    ASSERT_EQ(video.compare(frame_size, header.size(), header), 0);
    EXPECT_TRUE(video.compare(0, frame_size, video, frame_size, frame_size) == 0)
        << "the second frame carries the notice";

    // The notice is on the screen all the same: the screenshot, rows top first as the video's,
    // differs from the video's frame.
    unsigned char* pixels = nullptr;
    int w = 0, h = 0, channels = 0;
    char* text = nullptr;
    ASSERT_TRUE(read_png(screenshot.c_str(), &pixels, &w, &h, &channels, &text));
    free(text);
    ASSERT_EQ(w, width);
    ASSERT_EQ(h, height);
    ASSERT_EQ(channels, 3);
    EXPECT_NE(memcmp(pixels, video.data() + frame_size + header.size(), size_t(w) * h * 3), 0);
    free(pixels);
}

// A disk that takes no file past 1000 bytes: the screenshot is not saved, the line says so with
// the file, its folder and why, and the next screenshot takes the same number.
TEST_F(frame_capture_gl_test, a_screenshot_that_is_not_written_says_why_and_keeps_its_number)
{
    ASSERT_TRUE(draw_frame());
    std::string folder = get_data_folder(0);
    request_screenshot();
    with_file_size_limit(1000, [&] { take_pending_screenshot(width, height); });
    EXPECT_EQ(last_console_line(),
        "Screenshot not saved: screenshot001.png: File too large (in " + folder + ")");
    EXPECT_EQ(names_in(folder).count("screenshot001.png"), 0u);
    EXPECT_EQ(names_in(folder).count("screenshot001.png.new"), 0u);

    request_screenshot();
    take_pending_screenshot(width, height);
    EXPECT_EQ(last_console_line(), "Saved \"screenshot001.png\"");
    EXPECT_TRUE(file_exists(screenshot));
    request_screenshot();
    take_pending_screenshot(width, height);
    EXPECT_EQ(last_console_line(), "Saved \"screenshot002.png\"");
    std::remove((folder + "screenshot002.png").c_str());
}

} // namespace

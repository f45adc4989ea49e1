// The whole program run in a child process of the test on the test's display, its frame loop
// told to quit at once: what the shutdown frees.
#include <gtest/gtest.h>

#include <cstdlib>

#include "presentation/camera_keyframes.h"
#include "presentation/menu_state.h"
#include "race/game_main.h"
#include "support/data_folders_fixture.h"
#include "terrain/track_cameras.h"

namespace {

// The program with two camera keys and a frame loop told to quit at once; exits 0 when it ended
// normally with the keys freed.
void run_with_keyframes()
{
    use_game_data_folders();
    track_camera camera = {{1, 2, 3}, {0, 0, 0, 1}, 60, 0};
    add_camera_keyframe(&camera, 60, 10);
    add_camera_keyframe(&camera, 50, 20);
    quit_requested = 1;
    char program[] = "tarnel", no_sound[] = "--nosound";
    char* argv[] = {program, no_sound, nullptr};
    int status = game_main(2, argv);
    exit(status == 0 && !camera_keyframes.items && camera_keyframes.count == 0 ? 0 : 3);
}

TEST(shut_down_gl_test, the_shutdown_frees_the_camera_keyframes)
{
    // The child runs as a program of its own: a forked copy of a test process whose earlier
    // tests drew in GL waits forever on the software rasteriser's threads, which stayed behind.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(run_with_keyframes(), testing::ExitedWithCode(0), "");
}

} // namespace

// The frame loop's pacing on the fake clock: the frame time histogram, --lock-fps, --warp, the
// cap on a stalled frame, the online stretch, and which tick an input event reaches.
#include <gtest/gtest.h>

#include <SDL.h>
#include <cmath>
#include <cstdlib>

#include "bike/race_clock.h"
#include "platform/display.h"
#include "platform/input_events.h"
#include "presentation/hud_texts.h"
#include "race/command_line.h"
#include "race/frame_loop.h"
#include "race/net_client.h"
#include "race/settings.h"
#include "resources/game_clock.h"
#include "support/fake_clock.h"
#include "terrain/tick_length.h"

namespace {

class frame_pacing_test : public testing::Test {
  protected:
    void SetUp() override
    {
        install_fake_clock(100000);
        reset_launch_options();
        reset_net_client();
        for (int& bucket : frame_time_histogram)
            bucket = 0;
        frame_advance_min = 1.0;
        frame_advance_max = 0.0;
        game_clock = 0;
        start_frame_loop();
    }
    void TearDown() override
    {
        restore_system_clock();
        reset_launch_options();
        reset_net_client();
    }
    // The frame took this long before the pacing looks at the clock.
    double pace_after(int milliseconds)
    {
        fake_time_us += int64_t(milliseconds) * 1000;
        return pace_frame();
    }
};

TEST_F(frame_pacing_test, frame_times_are_counted_in_doubling_buckets)
{
    const struct {
        int ms;
        int bucket;
    } cases[] = {{0, 0}, {7, 0}, {8, 1}, {23, 2}, {31, 2}, {32, 3}, {499, 6}, {501, 7}, {900, 7}};
    for (const auto& c : cases) {
        for (int& bucket : frame_time_histogram)
            bucket = 0;
        pace_after(c.ms);
        EXPECT_EQ(frame_time_histogram[c.bucket], 1) << c.ms << " ms";
    }
}

TEST_F(frame_pacing_test, an_unpaced_frame_waits_for_a_tick_and_catches_up_at_most_an_eighth)
{
    double advance = pace_after(2);
    EXPECT_GE(advance, tick_length);
    EXPECT_LT(advance, tick_length + 0.002);
    EXPECT_FALSE(fake_sleeps.empty());
    EXPECT_NEAR(pace_after(40), 0.040, 0.0011);
    EXPECT_EQ(pace_after(3000), 0.125);
    EXPECT_EQ(frame_advance_max, 0.125);
    EXPECT_EQ(frame_advance_min, advance);
    EXPECT_NEAR(game_clock, advance + 0.040 + 0.125, 0.002);
}

TEST_F(frame_pacing_test, lock_fps_advances_exactly_its_frame_however_long_it_took)
{
    launch.lock_fps = 30;
    for (int ms : {0, 10, 33, 200}) {
        EXPECT_EQ(pace_after(ms), 1.0 / 30) << ms;
    }
    EXPECT_EQ(loop_clock.target, 4.0 / 30);
    // A short frame was slept out to the whole 1/30 s.
    fake_sleeps.clear();
    int64_t before = fake_time_us;
    pace_after(5);
    EXPECT_GE(fake_time_us - before, 33000);
}

TEST_F(frame_pacing_test, warp_advances_a_hundred_ticks_without_sleeping)
{
    launch.warp = 1;
    EXPECT_EQ(pace_after(1), 100 * tick_length);
    EXPECT_TRUE(fake_sleeps.empty());
}

// Online the frame's advance follows the server's clock, and lock-fps and warp do not apply.
TEST_F(frame_pacing_test, online_advance_stretches_towards_the_server_tick)
{
    net_client.socket = 3;
    launch.warp = 1;
    race_start_tick = 1000;
    const struct {
        int race_tick;
        int server_tick;
        double factor;
    } cases[] = {
        {2000, 2001, 1.0},              // level with the server
        {2000, 2001 + 8, 1.0 + 0.0625}, // 1/16 s behind in a race
        {2000, 2001 + 128, 1.125},      // far behind in a race: at most 1/8 faster
        {500, 501 + 64, 2.5},           // half a second behind before the start
        {500, 501 + 500, 4.0},          // far behind before the start
        {2000, 2001 - 64, 0.75},        // half a second ahead
        {2000, 2001 - 1000, 0.5},       // far ahead
    };
    for (const auto& c : cases) {
        race_tick = c.race_tick;
        net_client.last_server_tick = c.server_tick;
        EXPECT_NEAR(pace_after(40), 0.040 * c.factor, 0.0012 * c.factor) << c.server_tick;
    }
    race_tick = 0;
    race_start_tick = 0;
}

// Events carry the time they happened; a tick takes those up to its own wall time.
TEST(tick_events_test, an_event_between_ticks_reaches_the_first_tick_past_its_stamp)
{
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    game_display = open_display("Tarnel ticks", 320, 240, 24);
    ASSERT_NE(game_display, nullptr);
    open_loop_input();
    int code = throttle_binding.key_code;
    ASSERT_NE(code, 0);
    int s, us;
    while (get_event(game_display, &s, &us)) {}

    // Three ticks end at wall times 50.000, 50.0078 and 50.0156; the key went down at 50.010.
    loop_clock = {};
    loop_clock.last_wall = 50 + 2 * tick_length;
    loop_clock.target = 3 * tick_length;
    push_event(game_display, code, 1, 50, 10000);
    float seen[3];
    for (int t = 0; t < 3; t++) {
        loop_clock.simulated = (t + 1) * tick_length;
        run_tick();
        seen[t] = control_values[control_throttle];
    }
    EXPECT_EQ(seen[0], 0);
    EXPECT_EQ(seen[1], 0);
    EXPECT_EQ(seen[2], 1);
    riding_bindings[2].value = 0;
    close_loop_input();
    close_display(game_display);
    game_display = nullptr;
}

} // namespace

// The display mode list and the pick of a fullscreen mode for a requested size.
#include "platform/display.h"

#include <gtest/gtest.h>

namespace {

TEST(display_modes, equal_modes_collapse_and_unusable_depths_are_left_out)
{
    // add_display_mode returns 1 for a mode added, 0 for one already listed and -1 for a refused
    // depth. Size and depth together make a mode, so 800 by 600 at 16 bits is a second entry.
    display_mode list[8] = {};
    int count = 0;
    EXPECT_EQ(add_display_mode(list, &count, 800, 600, 32), 1);
    EXPECT_EQ(add_display_mode(list, &count, 800, 600, 32), 0); // the same mode at another rate
    EXPECT_EQ(add_display_mode(list, &count, 800, 600, 16), 1);
    EXPECT_EQ(add_display_mode(list, &count, 640, 480, 4), -1);
    EXPECT_EQ(add_display_mode(list, &count, 640, 480, 30), -1);
    for (int bits : {8, 15, 24})
        EXPECT_EQ(add_display_mode(list, &count, 1024, 768, bits), 1) << bits;
    ASSERT_EQ(count, 5);
    EXPECT_EQ(list[1].bits, 16);
    // The array began zeroed and five modes went in, so a zero width at index 5 shows that nothing
    // was written past the count.
    EXPECT_EQ(list[5].width, 0);
}

TEST(display_modes, the_smallest_mode_that_holds_the_request_is_picked)
{
    // The zero entry ends the list. Only modes at least as wide and as high as the request
    // compete, and the least width plus height wins: for 1280 by 700, 1280 + 720 = 2000 beats 1280
    // + 1024 = 2304.
    const display_mode modes[] = {
        {1280, 1024, 32},
        {1024, 768, 32},
        {1280, 720, 32},
        {1024, 768, 16},
        {800, 600, 32},
        {0, 0, 0},
    };
    struct Case {
        int width, height;
        int picked;
        int picked_width, picked_height;
    };
    const Case cases[] = {
        {1000, 700, 1, 1024, 768}, // 1792 against 2000 and 2304
        {1280, 700, 1, 1280, 720},
        {800, 600, 1, 800, 600},
        {1, 1, 1, 800, 600},
        {1281, 10, 0, 0, 0},
        {10, 1025, 0, 0, 0},
    };
    for (const Case& c : cases) {
        int width = 0, height = 0;
        EXPECT_EQ(pick_display_mode(modes, c.width, c.height, &width, &height), c.picked)
            << c.width;
        EXPECT_EQ(width, c.picked_width) << c.width;
        EXPECT_EQ(height, c.picked_height) << c.width;
    }
    // A tie goes to the first listed.
    const display_mode tie[] = {{1000, 800, 32}, {900, 900, 32}, {0, 0, 0}};
    // Both modes hold 900 by 800 and both sum to 1800, though their areas differ.
    int width = 0, height = 0;
    EXPECT_EQ(pick_display_mode(tie, 900, 800, &width, &height), 1);
    EXPECT_EQ(width, 1000);
    EXPECT_EQ(pick_display_mode(nullptr, 640, 480, &width, &height), 0);
}

} // namespace

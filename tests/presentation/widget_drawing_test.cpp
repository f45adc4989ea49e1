// The widget kit's placement without a window: the menu area in the window and the rectangles
// rows record as they are drawn.
#include <gtest/gtest.h>

#include "presentation/widget_drawing.h"

namespace {

TEST(widget_drawing_test, the_menu_area_is_the_largest_centred_4_by_3_rectangle)
{
    // Exactly 4:3 with half extents that do not divide to 4/3 exactly: not wider.
    menu_transform t = menu_transform_for(32, 0, -4.5f, 1.0000001f, 0.75f, 800, 600);
    EXPECT_FLOAT_EQ(t.translate[0], -1.0000001f);
    EXPECT_FLOAT_EQ(t.translate[1], 0.75f);
    EXPECT_FLOAT_EQ(t.scale, 1.5f / 32);
    EXPECT_FLOAT_EQ(t.pen.scale_x, 600.0f / 32);
    EXPECT_FLOAT_EQ(t.pen.scale_y, -600.0f / 32);
    EXPECT_NEAR(t.pen.y, -4.5f, 1e-5);

    // Wider: side bars, the area as high as the window.
    float h = 0.75f, w = h * 1280 / 720;
    t = menu_transform_for(32, 2, -4.5f, w, h, 1280, 720);
    EXPECT_FLOAT_EQ(t.translate[0], -h * 4 / 3);
    EXPECT_FLOAT_EQ(t.translate[1], h);
    EXPECT_FLOAT_EQ(t.scale, 2 * h / 32);
    EXPECT_FLOAT_EQ(t.pen.x, 2 + (w - h * 4 / 3) * 32 / (2 * h));
    EXPECT_FLOAT_EQ(t.pen.scale_x, 720.0f / 32);
    // Narrower: bars above and below.
    w = 1;
    h = 1.0f * 1000 / 600;
    t = menu_transform_for(32, 0, -1, w, h, 600, 1000);
    EXPECT_FLOAT_EQ(t.translate[1], 0.75f);
    EXPECT_FLOAT_EQ(t.pen.y, -1 - (h - 0.75f) * 4 / 3 * 32 / 2);
    EXPECT_FLOAT_EQ(t.pen.scale_x, 600 / (4.0f / 3 * 32));

    // A row's rectangle in window pixels, truncated toward zero.
    widget_rect rect;
    menu_pen pen = {2.5f, -4.5f, 10, -10};
    record_widget_rect(&rect, &pen, 15);
    EXPECT_EQ(rect.x0, 25);
    EXPECT_EQ(rect.y0, 35);
    EXPECT_EQ(rect.x1, 175);
    EXPECT_EQ(rect.y1, 45);
}

TEST(widget_drawing_test, rows_record_their_rectangles_without_a_window)
{
    slider_widget s = make_slider("Volume", 3, 1, 0, 10);
    menu_pen pen = {1, -2, 10, -10};
    draw_slider_widget(&s, 0, &pen, 20, 0, 0.5f);
    EXPECT_EQ(s.rect.x0, 10);
    EXPECT_EQ(s.rect.y0, 10);
    EXPECT_EQ(s.rect.x1, 210);
    EXPECT_EQ(s.rect.y1, 20);
    EXPECT_EQ(s.track_x0, int(10 * (1 + 10 + 0.125f)));
    EXPECT_EQ(s.track_x1, 210);
    choice_widget c = yes_no_choice("Arcade", 0);
    pen = {0, -1, 8, -8};
    draw_choice_widget(&c, 1, &pen, 10, 0, 0.33f);
    EXPECT_EQ(c.rect.x1, 80);
    EXPECT_EQ(c.rect.y0, 0);
}

} // namespace

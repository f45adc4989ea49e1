// Menu rows drawn into a real frame: every row's recorded rectangle is where its box shows, a
// slider's recorded track is where its bar runs, the two boxes of a choice row touch, and a text
// field's text ends at its box.
#include <GL/gl.h>
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "platform/display.h"
#include "presentation/menu_projection.h"
#include "presentation/projection.h"
#include "presentation/widget_drawing.h"
#include "resources/bitmap_font.h"
#include "support/data_folders_fixture.h"
#include "support/gl_test_window.h"

namespace {

constexpr int side = 256; // the ground test window
constexpr int rows = 16;  // 12 pixels a menu unit across a square window

struct widget_drawing_gl_test : testing::Test {
    std::vector<unsigned char> frame;
    void SetUp() override
    {
        ASSERT_NE(square_menu_window(), nullptr);
        glDisable(GL_DEPTH_TEST);
        glDisable(GL_CULL_FACE);
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT);
    }
    void read_frame()
    {
        frame.resize(size_t(side) * side * 3);
        glReadBuffer(GL_BACK);
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glReadPixels(0, 0, side, side, GL_RGB, GL_UNSIGNED_BYTE, frame.data());
    }
    // Window pixel (x, y), y down from the top.
    int red(int x, int y) const { return frame[(size_t(side - 1 - y) * side + x) * 3]; }
    bool drawn(int x, int y) const { return red(x, y) != 0; }
};

TEST_F(widget_drawing_gl_test, a_row_box_covers_its_recorded_rectangle_and_its_frame_only)
{
    menu_pen pen = begin_menu_projection(rows, 2, -3);
    button_widget button = {"", {}};
    draw_button_widget(&button, 0, &pen, 10, 0);
    end_menu_projection();
    read_frame();
    const widget_rect& r = button.rect;
    ASSERT_GT(r.x1 - r.x0, 100);
    ASSERT_GT(r.y1 - r.y0, 8);
    // The box and, twice covered, its frame of 1/8 unit (1.5 pixels).
    int frame_pixels = 2;
    for (int y = 0; y < side; y++)
        for (int x = 0; x < side; x++) {
            bool inside = x > r.x0 && x < r.x1 - 1 && y > r.y0 && y < r.y1 - 1;
            bool near = x >= r.x0 - frame_pixels && x <= r.x1 + frame_pixels &&
                y >= r.y0 - frame_pixels && y <= r.y1 + frame_pixels;
            if (inside) {
                ASSERT_TRUE(drawn(x, y)) << x << "," << y;
            } else if (!near) {
                ASSERT_FALSE(drawn(x, y)) << x << "," << y;
            }
        }
    // The frame bars are covered twice, so they show brighter than the box over black.
    EXPECT_GT(red(r.x0 - 1, (r.y0 + r.y1) / 2), red((r.x0 + r.x1) / 2, (r.y0 + r.y1) / 2));
}

TEST_F(widget_drawing_gl_test, a_slider_bar_runs_along_its_recorded_track)
{
    menu_pen pen = begin_menu_projection(rows, 1, -3);
    slider_widget slider = {"", 5, 1, 0, 10, {}};
    draw_slider_widget(&slider, 1, &pen, 18, 0, 0.5f);
    end_menu_projection();
    read_frame();
    int y = (slider.rect.y0 + slider.rect.y1) / 2;
    int middle = (slider.track_x0 + slider.track_x1) / 2;
    ASSERT_LT(slider.track_x0 + 10, middle);
    // Half full: the bar, in the focus pair's black text colour, from the track's start to its
    // middle, the focus box's light grey after it.
    int bar = red(slider.track_x0 + 3, y), box = red(slider.track_x1 - 3, y);
    EXPECT_LT(bar + 100, box);
    EXPECT_EQ(red(middle - 2, y), bar);
    EXPECT_EQ(red(middle + 2, y), box);
    EXPECT_LE(slider.track_x1, slider.rect.x1);
}

TEST_F(widget_drawing_gl_test, the_two_boxes_of_a_choice_row_touch_at_the_split)
{
    // Over white, since the label box is translucent black.
    glClearColor(1, 1, 1, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    menu_pen pen = begin_menu_projection(rows, 1, -3);
    const char* names[] = {""};
    choice_widget choice = {"", names, 1, 0, {}};
    draw_choice_widget(&choice, 0, &pen, 16, 0, 0.5f);
    end_menu_projection();
    read_frame();
    int y = (choice.rect.y0 + choice.rect.y1) / 2;
    for (int x = choice.rect.x0 + 1; x < choice.rect.x1 - 1; x++)
        ASSERT_LT(red(x, y), 255) << x;
}

// A server address longer than the Server field: neither its text nor the cursor after it
// shows beyond the field's box (or its frame).
TEST_F(widget_drawing_gl_test, a_text_field_ends_its_text_and_cursor_at_its_box)
{
    use_game_data_folders();
    init_fonts();
    ASSERT_NE(main_font.texture, 0u);
    char text[128] = {};
    memset(text, 'W', 127);
    text_field_widget field = {"", 127, text, 127, 1, {}};
    int drawn_inside = 0;
    for (int focus : {0, 1}) {
        glClear(GL_COLOR_BUFFER_BIT);
        menu_pen pen = begin_menu_projection(rows, 1, -3);
        draw_text_field_widget(&field, focus, &pen, 12, 0.5f, 0.25f);
        end_menu_projection();
        read_frame();
        const widget_rect& r = field.rect;
        for (int y = r.y0; y < r.y1; y++) {
            for (int x = r.x1 + 3; x < side; x++)
                ASSERT_FALSE(drawn(x, y)) << focus << ": " << x << "," << y;
            for (int x = r.x1 - 16; x < r.x1 - 2; x++)
                drawn_inside += red(x, y) > 128;
        }
    }
    glDeleteTextures(1, &main_font.texture);
    main_font = {};
    EXPECT_GT(drawn_inside, 0) << "the text shows in its box";
}

} // namespace

// The menu pages drawn into a real frame: no GL error on any; on the setup, graphics and
// multiplayer pages every row placed, the focused row in the focus colours inside its
// rectangle, hovering moving the focus and a click on a slider's track setting its value.
#include <GL/gl.h>
#include <gtest/gtest.h>

#include <vector>

#include "platform/udp_socket.h"
#include "presentation/menu_pages.h"
#include "presentation/menu_state.h"
#include "presentation/projection.h"
#include "race/net_client.h"
#include "race/settings.h"
#include "race/widget_keys.h"
#include "support/gl_test_window.h"
#include "support/saved_value.h"

namespace {

constexpr int side = 256;
const int pages[] = {page_bike_setup, page_suspension, page_stability, page_controls,
    page_graphics_sound, page_advanced_graphics, page_multiplayer};

struct setup_pages_gl_test : testing::Test {
    std::vector<unsigned char> frame;
    saved_value<int> saved_pointer_x{pointer_x};
    saved_value<int> saved_pointer_y{pointer_y};
    saved_value<int> saved_screen{menu_screen};
    saved_value<int> saved_focus{menu_focus};
    void SetUp() override
    {
        ASSERT_NE(square_menu_window(), nullptr);
        menu_keys[menu_cursor_left] = 8192;
        menu_page_changed = 0;
        while (glGetError() != GL_NO_ERROR) {}
    }
    void draw(int page, int focus)
    {
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        menu_screen = page;
        menu_focus = focus;
        draw_menu();
        frame.resize(size_t(side) * side * 3);
        glReadBuffer(GL_BACK);
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glReadPixels(0, 0, side, side, GL_RGB, GL_UNSIGNED_BYTE, frame.data());
    }
    // The colour at window pixel (x, y), y down from the top.
    std::vector<int> colour(int x, int y) const
    {
        size_t at = (size_t(side - 1 - y) * side + size_t(x)) * 3;
        return {frame[at], frame[at + 1], frame[at + 2]};
    }
};

int rows_of(int page)
{
    int n = 0;
    while (menu_pages[page].hits[n])
        n++;
    return n;
}

TEST_F(setup_pages_gl_test, every_page_draws_its_rows_without_a_gl_error)
{
    for (int page : pages) {
        draw(page, 0);
        EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR)) << page;
        int n = rows_of(page);
        ASSERT_GT(n, 3) << page;
        for (int i = 0; i < n; i++) {
            const widget_rect& r = *menu_pages[page].hits[i];
            EXPECT_GT(r.x1, r.x0) << page << " row " << i;
            EXPECT_GT(r.y1, r.y0) << page << " row " << i;
            EXPECT_GE(r.x0, 0) << page << " row " << i;
            EXPECT_LE(r.y1, side) << page << " row " << i;
        }
    }
}

// The pages of the main menu, the races, the console and the quit page draw without a GL error
// too, and draw something over the black frame.
TEST_F(setup_pages_gl_test, the_main_race_console_and_quit_pages_draw_without_a_gl_error)
{
    for (int page : {page_main, page_new_race, page_list_picker, page_playback, page_points_series,
             page_series_standings, page_time_trial, page_console, page_quit}) {
        draw(page, 0);
        EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR)) << page;
        bool drawn = false;
        for (unsigned char c : frame)
            drawn = drawn || c != 0;
        EXPECT_TRUE(drawn) << page;
    }
}

TEST_F(setup_pages_gl_test, the_focused_row_shows_other_colours_inside_its_rectangle)
{
    for (int page : pages) {
        int row = rows_of(page) - 1;
        const widget_rect& r = *menu_pages[page].hits[row];
        draw(page, 0);
        int x = r.x1 - 3, y = (r.y0 + r.y1) / 2;
        std::vector<int> plain = colour(x, y);
        draw(page, row);
        EXPECT_NE(colour(x, y), plain) << page;
    }
}

TEST_F(setup_pages_gl_test, hovering_moves_the_focus_and_a_click_on_a_track_sets_the_slider)
{
    draw(page_bike_setup, 0);
    const widget_rect& r = brake_torque_slider.rect;
    pointer_x = (r.x0 + r.x1) / 2;
    pointer_y = (r.y0 + r.y1) / 2;
    hover_menu_focus();
    EXPECT_EQ(menu_focus, 12);
    ASSERT_GT(brake_torque_slider.track_x1, brake_torque_slider.track_x0);
    brake_torque_slider.value = 0;
    pointer_x = (brake_torque_slider.track_x0 + brake_torque_slider.track_x1) / 2;
    menu_key_event(8192);
    EXPECT_NEAR(brake_torque_slider.value, 250, 10); // the middle of 0-500, on the step grid
}

// The riders' table, header and all, is drawn only while racing online: where the racing page
// differs from the page of a client still contacting, the page without a connection looks as
// the contacting one does.
TEST_F(setup_pages_gl_test, the_rider_table_shows_only_while_racing_online)
{
    int socket = open_udp_socket();
    ASSERT_GE(socket, 0);
    net_client.socket = socket;
    net_client.client_state = client_contacting;
    draw(page_multiplayer, 0);
    std::vector<unsigned char> contacting = frame;
    net_client.client_state = client_racing;
    draw(page_multiplayer, 0);
    std::vector<unsigned char> racing = frame;
    close_socket(socket);
    reset_net_client();
    draw(page_multiplayer, 0);
    int table_pixels = 0, differing = 0;
    for (size_t i = 0; i < frame.size(); i++) {
        if (racing[i] == contacting[i])
            continue;
        table_pixels++;
        differing += frame[i] != contacting[i];
    }
    EXPECT_GT(table_pixels, 100);
    EXPECT_EQ(differing, 0);
}

} // namespace

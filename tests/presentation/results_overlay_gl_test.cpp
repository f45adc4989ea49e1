// The message overlay and the menu in one frame, as the frame loop draws them: the newest console
// lines stand over an open page, whose backdrop and title bar would hide them, and stay under
// the console page, which lists them itself.
#include <GL/gl.h>
#include <gtest/gtest.h>

#include <vector>

#include "presentation/menu_pages.h"
#include "presentation/menu_state.h"
#include "presentation/results_overlay.h"
#include "resources/console.h"
#include "support/overlay_fixture.h"
#include "support/saved_value.h"

namespace {

constexpr int picture_width = 1024, picture_height = 768; // 4:3: a page reaches the top
constexpr int looked_at_width = 512, looked_at_height = 48; // the first lines of the overlay
constexpr int glyph_grey = 120; // of the lines' 0.75 grey over black, where a glyph mostly covers

class results_overlay_gl_test : public overlay_gl_test {
  protected:
    saved_value<int> page{menu_screen};
    saved_value<int> focus{menu_focus};
    saved_value<console_ring_state> ring{console_ring};
    saved_value<int> lines{message_lines};
    // The top-left corner of the frame drawn with that page open (-1: none), grey by grey.
    std::vector<unsigned char> frame_with(int open_page)
    {
        menu_screen = open_page;
        menu_focus = 0;
        begin_picture(picture_width, picture_height);
        draw_results_and_stats(-1);
        draw_menu();
        draw_messages_over_menu();
        std::vector<unsigned char> grey(size_t(looked_at_width) * looked_at_height);
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glReadPixels(0, picture_height - looked_at_height, looked_at_width, looked_at_height,
            GL_RED, GL_UNSIGNED_BYTE, grey.data());
        return grey;
    }
};

TEST_F(results_overlay_gl_test, console_lines_stand_over_an_open_page_but_not_the_console)
{
    console_ring = {};
    message_lines = 5;
    console_print("Connection to server lost");
    console_print("Disconnected\n");
    std::vector<unsigned char> alone = frame_with(-1);
    // Text drawn over anything is at least as bright as over black; under a page's backdrop or
    // title bar it is darker.
    size_t glyph_pixels = 0;
    for (unsigned char g : alone)
        glyph_pixels += g >= glyph_grey;
    ASSERT_GT(glyph_pixels, 100u) << "the lines are drawn";
    for (int open_page : {int(page_main), int(page_multiplayer), int(page_graphics_sound)}) {
        std::vector<unsigned char> over = frame_with(open_page);
        size_t hidden = 0;
        for (size_t i = 0; i < alone.size(); i++)
            hidden += alone[i] >= glyph_grey && over[i] + 2 < alone[i];
        EXPECT_EQ(hidden, 0u) << "page " << open_page;
    }
    // The console page shades the view and lists the lines itself: the overlay's stay below.
    std::vector<unsigned char> console = frame_with(page_console);
    size_t shaded = 0;
    for (size_t i = 0; i < alone.size(); i++)
        shaded += alone[i] >= glyph_grey && console[i] + 2 < alone[i];
    EXPECT_GT(shaded, 0u);
}

} // namespace

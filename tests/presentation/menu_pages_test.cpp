// Menu routing as the frame loop does it: the focus under the keys and the pointer, page
// changes within one tick, the quit page, esc; the main menu's disclaimer fade and the console
// page's lines.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "presentation/console_page.h"
#include "presentation/main_menu.h"
#include "presentation/menu_pages.h"
#include "presentation/menu_state.h"
#include "race/console_input.h"
#include "resources/bitmap_font.h"
#include "resources/console.h"
#include "support/saved_value.h"
#include "support/menu_fixture.h"

namespace {

using menu_pages_test = menu_test;

TEST_F(menu_pages_test, the_focus_stops_at_the_first_and_last_rows)
{
    open_menu_page(page_main);
    tick({menu_code(menu_up)});
    EXPECT_EQ(menu_focus, 0);
    for (int i = 0; i < 12; i++)
        tick({menu_code(menu_down)});
    EXPECT_EQ(menu_focus, 8);
    tick({menu_code(menu_up), menu_code(menu_up)});
    EXPECT_EQ(menu_focus, 6);
}

TEST_F(menu_pages_test, esc_opens_the_main_menu_on_new_race_and_closes_it)
{
    menu_focus = 5;
    tick({menu_code(menu_esc)});
    EXPECT_EQ(menu_screen, page_main);
    EXPECT_EQ(menu_focus, 0);
    // The same press reached the page and did nothing there; the next esc closes it.
    tick({menu_code(menu_down), menu_code(menu_esc)});
    EXPECT_EQ(menu_screen, -1);
    EXPECT_EQ(menu_focus, 0);
}

TEST_F(menu_pages_test, a_key_after_a_page_change_in_the_same_tick_does_nothing)
{
    open_menu_page(page_main);
    tick({menu_code(menu_enter), menu_code(menu_down), menu_code(menu_down)});
    EXPECT_EQ(menu_screen, page_new_race);
    EXPECT_EQ(menu_focus, 0);
    tick({menu_code(menu_down)});
    EXPECT_EQ(menu_screen, page_new_race);
}

TEST_F(menu_pages_test, quit_by_enter_then_the_next_key_quits_and_esc_returns_to_the_game)
{
    for (int second_key : {int('x'), menu_code(menu_esc)}) {
        SCOPED_TRACE(second_key);
        quit_requested = 0;
        open_menu_page(page_main);
        for (int i = 0; i < 8; i++)
            tick({menu_code(menu_down)});
        // The Enter that opens the quit page, and a key after it in the same tick, do not quit.
        tick({menu_code(menu_enter), 'y'});
        EXPECT_EQ(menu_screen, page_quit);
        EXPECT_EQ(quit_requested, 0);
        tick({second_key});
        bool esc = second_key == menu_code(menu_esc);
        EXPECT_EQ(quit_requested, esc ? 0 : 1);
        EXPECT_EQ(menu_screen, esc ? -1 : page_quit);
    }
}

TEST_F(menu_pages_test, the_pointer_focuses_the_row_under_it_and_a_gap_keeps_the_focus)
{
    open_menu_page(page_main);
    tick({menu_code(menu_down), menu_code(menu_down)});
    hover(-1, -1); // places the rows
    EXPECT_EQ(menu_focus, 2);
    int x, y;
    centre_of(*main_menu_hits[5], &x, &y);
    hover(x, y);
    EXPECT_EQ(menu_focus, 5);
    // Between rows 5 and 6, and beside the column: the focus stays.
    const widget_rect& a = *main_menu_hits[5];
    const widget_rect& b = *main_menu_hits[6];
    ASSERT_LT(a.y1, b.y0);
    hover(x, (a.y1 + b.y0) / 2);
    EXPECT_EQ(menu_focus, 5);
    hover(a.x1 + 5, y);
    EXPECT_EQ(menu_focus, 5);
    // A row's edge is outside it.
    hover(x, b.y0);
    EXPECT_EQ(menu_focus, 5);
    hover(x, b.y0 + 1);
    EXPECT_EQ(menu_focus, 6);
    // A click acts on the hovered row: "Quit".
    centre_of(*main_menu_hits[8], &x, &y);
    hover(x, y);
    tick({menu_code(menu_cursor_left)});
    EXPECT_EQ(menu_screen, page_quit);
}

TEST_F(menu_pages_test, the_quit_page_has_no_rows_to_hover)
{
    open_menu_page(page_quit);
    hover(10, 10);
    EXPECT_EQ(menu_focus, 0);
    EXPECT_EQ(menu_pages[page_quit].hits, nullptr);
}

TEST_F(menu_pages_test, pages_not_built_take_no_keys_and_draw_nothing)
{
    for (int page : {-1, 14, 17, int(menu_page_count), 1000}) {
        menu_screen = page;
        draw_menu();
        menu_key_event(menu_code(menu_enter));
        EXPECT_EQ(menu_screen, page);
        EXPECT_EQ(quit_requested, 0);
    }
}

TEST(main_menu_test, the_disclaimer_is_whole_until_9_s_and_gone_from_10_s)
{
    struct Case {
        double clock;
        float alpha;
    };
    for (Case c :
        {Case{0, 1}, Case{9, 1}, Case{9.25, 0.75f}, Case{9.75, 0.25f}, Case{10, 0}, Case{100, 0}}) {
        SCOPED_TRACE(c.clock);
        EXPECT_FLOAT_EQ(disclaimer_alpha(c.clock), c.alpha);
    }
}

TEST(console_page_test, the_page_shows_the_newest_50_lines_and_the_marker_when_scrolled)
{
    clear_console_ring();
    for (int i = 0; i < 1130; i++) {
        char line[32];
        snprintf(line, sizeof line, "line %d", i);
        console_print(line);
    }
    console_page_row rows[console_page_lines];
    // The row's text as drawn.
    auto row = [&](int i) { return std::string(rows[i].start, rows[i].end); };
    console_scroll = 0;
    lay_out_console_page(70, rows);
    EXPECT_EQ(row(0), "line 1080");
    EXPECT_EQ(row(49), "line 1129");
    console_scroll = 10;
    lay_out_console_page(70, rows);
    EXPECT_EQ(row(0), "line 1070");
    EXPECT_EQ(row(48), "line 1118");
    EXPECT_EQ(row(49), "^    ^    ^    ^    ^");
    // Scrolled back as far as it goes: the oldest line of the ring is at the top.
    console_scroll = max_console_scroll;
    lay_out_console_page(70, rows);
    EXPECT_EQ(row(0), "line 130");
    console_scroll = 0;
    clear_console_ring();
    lay_out_console_page(70, rows);
    EXPECT_EQ(row(49), "");
}

// Glyphs half a unit wide: a line wider than the page takes as many rows as it needs, its rows
// in order above the newer line, and a line that only partly fits at the top shows its last rows.
TEST(console_page_test, a_line_wider_than_the_page_takes_the_rows_it_needs)
{
    saved_value<bitmap_font> font{main_font};
    for (float& advance : main_font.advances)
        advance = 0.5f;
    clear_console_ring();
    console_scroll = 0;
    console_print("ab cd ef gh"); // 5.5 units: two rows at width 2.5
    console_print("last");
    console_page_row rows[console_page_lines];
    lay_out_console_page(2.5f, rows);
    auto row = [&](int i) { return std::string(rows[i].start, rows[i].end); };
    EXPECT_EQ(row(46), "");
    EXPECT_EQ(row(47), "ab cd");
    EXPECT_EQ(row(48), "ef gh");
    EXPECT_EQ(row(49), "last");
    clear_console_ring();
    console_print("ab cd ef gh");
    for (int i = 0; i < 47; i++)
        console_print("fill");
    console_print("ab cd ef gh");
    lay_out_console_page(2.5f, rows);
    EXPECT_EQ(row(0), "ef gh"); // the oldest line shown has lost its first row
    EXPECT_EQ(row(1), "fill");
    EXPECT_EQ(row(47), "fill");
    EXPECT_EQ(row(48), "ab cd");
    EXPECT_EQ(row(49), "ef gh");
    clear_console_ring();
}

} // namespace

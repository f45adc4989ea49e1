// The message overlay and the menu in one frame, as the frame loop draws them: the newest console
// lines stand over an open page, whose backdrop and title bar would hide them, clear of its rows
// and on a dark band, and stay under the console page, which lists them itself. Each message is
// wrapped once, at its blanks, to the width the track map leaves.
#include <GL/gl.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "presentation/main_menu.h"
#include "presentation/menu_pages.h"
#include "presentation/menu_state.h"
#include "presentation/multiplayer_menu.h"
#include "presentation/projection.h"
#include "presentation/race_hud.h"
#include "presentation/race_menus.h"
#include "presentation/results_overlay.h"
#include "race/point_series.h"
#include "race/series_standings.h"
#include "resources/console.h"
#include "resources/game_clock.h"
#include "terrain/terrain_data.h"
#include "terrain/track_loader.h"
#include "support/overlay_fixture.h"
#include "support/saved_value.h"

namespace {

constexpr int picture_width = 1024, picture_height = 768; // 4:3: a page reaches the top
constexpr int looked_at_height = 48;                      // pixel rows of the overlay's first lines
constexpr int glyph_grey = 120; // of the lines' 0.75 grey over black, where a glyph mostly covers

// The whole frame, red channel, rows top first, with that page open (-1: none).
class results_overlay_gl_test : public overlay_gl_test {
  protected:
    saved_value<int> page{menu_screen};
    saved_value<int> focus{menu_focus};
    saved_value<console_ring_state> ring{console_ring};
    saved_value<int> lines{message_lines};
    saved_value<int> window_w{window_width};
    saved_value<int> window_h{window_height};
    saved_value<terrain_data*> terrain{active_terrain};
    saved_value<unsigned int> map{map_texture};
    terrain_data ground = {};
    void SetUp() override
    {
        overlay_gl_test::SetUp();
        window_width = picture_width;
        window_height = picture_height;
        console_ring = {};
        message_lines = 20;
    }
    std::vector<unsigned char> whole_frame(int open_page, float grey)
    {
        menu_screen = open_page;
        menu_focus = 0;
        begin_picture(picture_width, picture_height, grey);
        draw_results_and_stats(-1);
        draw_menu();
        draw_messages_over_menu();
        std::vector<unsigned char> red(size_t(picture_width) * picture_height);
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glReadPixels(0, 0, picture_width, picture_height, GL_RED, GL_UNSIGNED_BYTE, red.data());
        std::vector<unsigned char> top_first(red.size());
        for (int y = 0; y < picture_height; y++)
            std::copy_n(red.begin() + size_t(picture_height - 1 - y) * picture_width, picture_width,
                top_first.begin() + size_t(y) * picture_width);
        return top_first;
    }
};

// Over the Multiplayer page the lines leave its title and rows as they are, stand below them,
// and darken the bright view behind them so that they can be read.
TEST_F(results_overlay_gl_test, lines_over_a_page_stand_below_its_rows_on_a_dark_band)
{
    std::vector<unsigned char> page_alone = whole_frame(page_multiplayer, 0.9f);
    int lowest = 0;
    for (widget_rect* const* hit = multiplayer_hits; *hit; hit++)
        lowest = std::max(lowest, (*hit)->y1);
    ASSERT_GT(lowest, 0) << "the page placed its rows";
    console_print("Connection to server lost");
    console_print("Disconnected\n");
    std::vector<unsigned char> with_lines = whole_frame(page_multiplayer, 0.9f);
    size_t changed_on_page = 0, darkened = 0, brightened = 0;
    for (int y = 0; y < picture_height; y++)
        for (int x = 0; x < picture_width; x++) {
            size_t i = size_t(y) * picture_width + x;
            if (y <= lowest)
                changed_on_page += with_lines[i] != page_alone[i];
            else if (with_lines[i] + 40 < page_alone[i])
                darkened++;
            else if (with_lines[i] > page_alone[i] + 40)
                brightened++;
        }
    EXPECT_EQ(changed_on_page, 0u) << "the title and the rows are overprinted";
    EXPECT_GT(darkened, 2000u) << "no dark band below the rows";
    EXPECT_LT(brightened, darkened / 10);
}

// Over every page the lines keep clear of everything the page draws, its rows, its title and its
// tables (a series' standings: Riverside Sprint, one event done, as the player meets it), also
// where the page fills the window: both in a 4:3 window and in a taller 5:4 one, with one long
// line and with five. Of lines that do not all find room, the oldest are shown and the rest wait
// their turn as the oldest age out, so each is shown in order. Each line has a colour of its own;
// what the page draws is every pixel it changes over the backdrop alone.
TEST_F(results_overlay_gl_test, lines_over_any_page_keep_clear_of_all_it_draws)
{
    series_event events[3] = {};
    const char* names[] = {"Opening Heat", "Opening Main", "Closing Race"};
    for (int e = 0; e < 3; e++) {
        events[e].name = names[e];
        events[e].laps = 2 + e;
        for (int place = 0; place < 20; place++) {
            events[e].points[place] = 25 - place;
            events[e].meeting_points[place] = e == 0 ? 0 : 25 - place;
        }
        for (int p = 0; p < 6; p++)
            events[e].places[p] = (p + e) % 6;
    }
    series sprint = {};
    sprint.title = "Riverside Sprint";
    sprint.standings_name = "@sprint.series_standings";
    sprint.event_count = 3;
    sprint.events = events;
    sprint.events_done = 1;
    sprint.robot_count = 5;
    const int numbers[] = {21, 34, 47, 62, 88};
    std::copy(std::begin(numbers), std::end(numbers), sprint.robot_numbers);
    saved_value<series*> list{series_list};
    saved_value<int> count{series_count};
    saved_value<int> chosen{chosen_series};
    series_list = &sprint;
    series_count = 1;
    chosen_series = 0;
    compute_meeting_standings(&sprint);
    const std::string line = "Points not saved: sprint.series_standings: Read-only file system "
                             "(in /home/player/.local/share/Tarnel/)";
    // Line i in palette colour i + 1: red, green, yellow, blue, magenta, whose channels are each
    // either bright or dark, so a pixel of a glyph names its line.
    constexpr int most_lines = 5;
    auto line_of = [](const unsigned char* p) {
        int bits = 0;
        for (int c = 0; c < 3; c++) {
            if (p[c] > 60 && p[c] < 120)
                return -1;
            bits |= (p[c] >= 120) << c;
        }
        return bits >= 1 && bits <= most_lines ? bits - 1 : -1;
    };
    for (auto [w, h] : {std::pair{1024, 768}, std::pair{960, 768}})
        for (int page = 0; page < menu_page_count; page++) {
            if (!menu_pages[page].draw || page == page_console)
                continue;
            window_width = w;
            window_height = h;
            auto frame = [&, w = w, h = h](bool backdrop_only) {
                menu_screen = backdrop_only ? -1 : page;
                menu_focus = 0;
                begin_picture(w, h, 0.9f);
                draw_results_and_stats(-1);
                if (backdrop_only) {
                    draw_menu_backdrop();
                } else {
                    draw_menu();
                    draw_messages_over_menu();
                }
                std::vector<unsigned char> rgb(size_t(w) * h * 3);
                glPixelStorei(GL_PACK_ALIGNMENT, 1);
                glReadPixels(0, 0, w, h, GL_RGB, GL_UNSIGNED_BYTE, rgb.data());
                return rgb;
            };
            console_ring = {};
            std::vector<unsigned char> backdrop = frame(true);
            std::vector<unsigned char> page_alone = frame(false);
            for (int lines : {1, most_lines}) {
                SCOPED_TRACE("page " + std::to_string(page) + " at " + std::to_string(w) + " x " +
                    std::to_string(h) + ", " + std::to_string(lines) + " lines");
                console_ring = {};
                for (int i = 0; i < lines; i++)
                    console_print_wrapped(("\033[3" + std::to_string(i + 1) + "m" + line).c_str());
                for (int oldest = 0; oldest < lines; oldest++) {
                    std::vector<unsigned char> with_lines = frame(false);
                    size_t changed_on_page = 0;
                    int pixels[most_lines] = {};
                    for (size_t i = 0; i < with_lines.size(); i += 3) {
                        if (std::equal(&with_lines[i], &with_lines[i] + 3, &page_alone[i]))
                            continue;
                        changed_on_page +=
                            !std::equal(&page_alone[i], &page_alone[i] + 3, &backdrop[i]);
                        int l = line_of(&with_lines[i]);
                        if (l >= 0)
                            pixels[l]++;
                    }
                    EXPECT_EQ(changed_on_page, 0u)
                        << "the lines overprint the page, line " << oldest << " the oldest";
                    // The oldest, and the ones after it that are shown, without a gap.
                    constexpr int shown_pixels = 50;
                    int shown = 0;
                    while (oldest + shown < lines && pixels[oldest + shown] >= shown_pixels)
                        shown++;
                    EXPECT_GE(shown, 1) << "line " << oldest << ", the oldest, is not shown";
                    for (int l = 0; l < lines; l++)
                        if (l < oldest || l >= oldest + shown) {
                            EXPECT_LT(pixels[l], shown_pixels)
                                << "line " << l << " is shown out of turn, line " << oldest
                                << " the oldest";
                        }
                    // The oldest ages out; the clock stands, for the main menu's disclaimer
                    // fades by it.
                    console_ring.show_until = game_clock - 1;
                    age_console_lines();
                }
            }
        }
}

// A chat line of several ring lines is one text again: it wraps at its blanks into full rows,
// none of them one or two words long, and they all stay left of the track map.
TEST_F(results_overlay_gl_test, a_long_message_wraps_once_at_its_blanks_clear_of_the_map)
{
    ground.world_size = 512;
    active_terrain = &ground;
    map_texture = 1; // only whether the track has a map matters here
    std::string words;
    for (int i = 0; words.size() < 360; i++)
        words += "word" + std::to_string(i % 10) + " ";
    words.pop_back();
    float map_left = picture_width - track_map_side() * picture_height / 2;
    float row_height = picture_height / 50.0f;
    for (int open_page : {-1, int(page_multiplayer)}) {
        SCOPED_TRACE(open_page);
        console_ring = {};
        std::vector<unsigned char> before = whole_frame(open_page, 0);
        console_print_wrapped(words.c_str());
        ASSERT_GE(console_ring.next_line, 3) << "the ring holds it in several lines";
        std::vector<unsigned char> frame = whole_frame(open_page, 0);
        // The message's glyphs: bright where the frame without it is not.
        auto glyph = [&](int x, int y) {
            size_t i = size_t(y) * picture_width + x;
            return frame[i] >= glyph_grey && frame[i] > before[i] + 40;
        };
        int first = -1;
        for (int y = 0; y < picture_height && first < 0; y++)
            for (int x = 0; x < picture_width; x++)
                if (glyph(x, y)) {
                    first = y;
                    break;
                }
        ASSERT_GE(first, 0) << "the message is drawn";
        // Each text row's rightmost glyph pixel, row by row from the first lit one.
        std::vector<int> right_ends;
        for (int row = 0;; row++) {
            int y0 = std::max(0, first - 2 + int(float(row) * row_height));
            int right = -1;
            for (int y = y0; y < y0 + int(row_height) && y < picture_height; y++)
                for (int x = 0; x < picture_width; x++)
                    if (glyph(x, y))
                        right = std::max(right, x);
            if (right < 0)
                break;
            right_ends.push_back(right);
        }
        ASSERT_GE(right_ends.size(), 4u);
        for (size_t r = 0; r < right_ends.size(); r++) {
            EXPECT_LT(float(right_ends[r]), map_left - 4) << "row " << r << " under the map";
            if (r + 1 < right_ends.size()) {
                EXPECT_GT(float(right_ends[r]), map_left * 0.85f) << "row " << r << " is short";
            }
        }
    }
}

// Over any page the lines are drawn whole and bright; under the console page, which shades the
// view and lists them itself, the overlay's stay below.
TEST_F(results_overlay_gl_test, lines_stand_over_any_page_but_under_the_console)
{
    auto frames = [&](int open_page) {
        console_ring = {};
        std::vector<unsigned char> without = whole_frame(open_page, 0);
        console_print("Connection to server lost");
        console_print("Disconnected\n");
        return std::make_pair(without, whole_frame(open_page, 0));
    };
    // Pixels the lines light up: bright, and brighter than the frame without them.
    // Pixels the lines light up: bright, and brighter than the frame without them; in the top
    // rows only, where the lines stand without a page, when rows is not 0.
    auto glyph_pixels =
        [](const std::pair<std::vector<unsigned char>, std::vector<unsigned char>>& f,
            int rows = 0) {
            size_t end = rows ? size_t(rows) * picture_width : f.first.size();
            size_t count = 0;
            for (size_t i = 0; i < end; i++)
                count += f.second[i] >= glyph_grey && f.second[i] > f.first[i] + 40;
            return count;
        };
    size_t alone = glyph_pixels(frames(-1));
    ASSERT_GT(alone, 100u) << "the lines are drawn";
    for (int open_page : {int(page_main), int(page_multiplayer), int(page_graphics_sound)})
        EXPECT_GE(glyph_pixels(frames(open_page)), alone * 9 / 10) << "page " << open_page;
    EXPECT_LT(glyph_pixels(frames(page_console), looked_at_height), alone / 10);
}

} // namespace

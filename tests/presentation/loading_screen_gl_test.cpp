// The loading screen in a real frame: the title cut to the window's shape, the progress text
// logged once and drawn, black without a title picture, and the loading text shown by the track
// loader only when there is a display.
#include <GL/gl.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/display.h"
#include "presentation/hud_pictures.h"
#include "presentation/loading_screen.h"
#include "support/log_capture.h"
#include "support/overlay_fixture.h"
#include "support/real_hooks.h"
#include "terrain/terrain_data.h"
#include "terrain/track_loader.h"

namespace {

int count_of(const std::string& text, const std::string& what)
{
    int n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
        n++;
    return n;
}

class loading_screen_gl_test : public overlay_gl_test {
  protected:
    void TearDown() override
    {
        title_texture = 0;
        overlay_gl_test::TearDown();
    }
    // Texel (column, row) reads (4 column, 4 row, 200): where it lands tells the crop.
    void use_grid_title()
    {
        std::vector<unsigned char> pixels;
        for (int row = 0; row < 64; row++)
            for (int column = 0; column < 64; column++)
                pixels.insert(pixels.end(),
                    {(unsigned char)(4 * column), (unsigned char)(4 * row), 200, 255});
        title_texture = make_texture(64, 64, pixels.data());
    }
    // The title texel at a picture pixel.
    static std::pair<int, int> texel(rgb c) { return {c.r / 4, c.g / 4}; }
    // The brightest pixel in the picture's rows y0..y1 and columns x0..x1.
    rgb brightest(int x0, int x1, int y0, int y1)
    {
        rgb best = {0, 0, 0};
        for (int y = y0; y < y1; y++)
            for (int x = x0; x < x1; x++) {
                rgb c = at_pixel(x, y);
                if (c.r + c.g + c.b > best.r + best.g + best.b)
                    best = c;
            }
        return best;
    }
};

TEST_F(loading_screen_gl_test, TheTitleIsCutAtTopAndBottomWhenWideAndAtTheSidesWhenNarrow)
{
    use_grid_title();
    struct {
        int width, height;
        // Texel columns and rows at three corners; the build string takes the fourth.
        std::pair<int, int> top_left, top_right, bottom_left;
    } cases[] = {
        {420, 180, {0, 4}, {63, 4}, {0, 59}},   // 21:9: rows cut, every column shown
        {160, 120, {10, 0}, {53, 0}, {10, 63}}, // 4:3: columns cut, every row shown
        {200, 100, {0, 0}, {63, 0}, {0, 63}},   // 2:1 exactly: the whole picture
    };
    for (auto& c : cases) {
        begin_picture(c.width, c.height, 0.5f);
        draw_loading_screen("");
        EXPECT_EQ(texel(at_pixel(0, 0)), c.top_left) << c.width;
        EXPECT_EQ(texel(at_pixel(c.width - 1, 0)), c.top_right) << c.width;
        EXPECT_EQ(texel(at_pixel(0, c.height - 1)), c.bottom_left) << c.width;
    }
}

TEST_F(loading_screen_gl_test, TheMessageIsLoggedOnceAndDrawnOverBlackWithoutATitle)
{
    begin_log_capture();
    begin_picture(800, 600, 0.5f);
    draw_loading_screen("Loading track...");
    std::string log = captured_log();
    draw_loading_screen("");
    EXPECT_EQ(captured_log(), log) << "an empty message is not logged";
    end_log_capture();
    EXPECT_EQ(count_of(log, "Loading track...\n"), 1) << log;
    // The second call drew over the first: only the build string is left on black.
    EXPECT_EQ(at_pixel(400, 300), (rgb{0, 0, 0})) << "no white square for a missing title";
    EXPECT_EQ(brightest(0, 400, 0, 24), (rgb{0, 0, 0}));
    // The build string, grey in the bottom-right corner, one line of 1/32 of the height.
    rgb build = brightest(500, 800, 600 - 19, 600);
    EXPECT_EQ(build, (rgb{191, 191, 191}));
    EXPECT_EQ(brightest(0, 300, 600 - 19, 600), (rgb{0, 0, 0})) << "right-aligned";

    begin_picture(800, 600, 0.5f);
    draw_loading_screen("Loading track...");
    EXPECT_EQ(brightest(0, 200, 0, 24), (rgb{255, 255, 255})) << "white in the top row of 25";
    EXPECT_EQ(brightest(0, 400, 30, 500), (rgb{0, 0, 0}));
}

TEST_F(loading_screen_gl_test, TheTrackLoaderShowsItsTextOnlyWithADisplay)
{
    real_hooks hooks; // the loader's step goes to the loading text
    terrain_data* previous = active_terrain;
    active_terrain = &terrain_record;
    begin_log_capture();
    track_folder = "tracks/riverside";
    ASSERT_EQ(load_track(), 1);
    std::string first_hash((const char*)track_hash, track_hash_size);
    int dim = active_terrain->dim;
    free_track();
    EXPECT_EQ(count_of(captured_log(), "Loading track...\n"), 1);

    game_display = nullptr;
    show_loading_text("Resetting...");
    ASSERT_EQ(load_track(), 1);
    EXPECT_EQ(std::string((const char*)track_hash, track_hash_size), first_hash);
    EXPECT_EQ(active_terrain->dim, dim);
    free_track();
    std::string log = captured_log();
    end_log_capture();
    EXPECT_EQ(count_of(log, "Loading track...\n"), 1) << "nothing shown without a display";
    EXPECT_EQ(count_of(log, "Resetting..."), 0);
    track_folder = nullptr;
    active_terrain = previous;
}

} // namespace

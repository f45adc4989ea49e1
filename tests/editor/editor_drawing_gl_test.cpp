// The editor view drawn into a real frame on the sample track: every mode without a GL error,
// and pixel probes of the panel's shade, the brush rings, a gate's half disc and the Tile
// swatch, with the map moved off the terrain so that only the marks and the clear colour show.
#include <GL/gl.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <vector>

#include "editor/editor.h"
#include "editor/editor_drawing.h"
#include "editor/editor_panel.h"
#include "editor/gradients.h"
#include "platform/display.h"
#include "platform/gl_caps.h"
#include "presentation/projection.h"
#include "race/widget_keys.h"
#include "resources/bitmap_font.h"
#include "support/data_folders_fixture.h"
#include "support/real_hooks.h"
#include "support/texture_fixture.h"
#include "terrain/terrain_data.h"
#include "terrain/terrain_settings.h"
#include "terrain/timing_gates.h"
#include "terrain/track_loader.h"
#include "terrain/track_objects.h"

namespace {

constexpr int width = 320;
constexpr int height = 240;
const float clear_rgb[3] = {0.4f, 0.6f, 0.8f};

zepl_display* editor_window()
{
    static zepl_display* display = nullptr;
    if (!display) {
        display = open_gl_display("Tarnel editor test", width, height, 24, 0, 16, 0, 0);
        if (display)
            init_gl_extensions();
    }
    return display;
}

struct rgb {
    int r, g, b;
};

class editor_drawing_gl_test : public testing::Test {
  protected:
    real_hooks hooks; // the loader sets up the editor
    void SetUp() override
    {
        game_display = editor_window();
        ASSERT_NE(game_display, nullptr);
        use_game_data_folders();
        empty_texture_caches();
        init_fonts();
        previous_terrain = active_terrain;
        active_terrain = &terrain_record;
        editor_enabled = 1;
        track_folder = "tracks/riverside";
        ASSERT_EQ(load_track(), 1);
        window_width = width;
        window_height = height;
        zoom_slider.value = 1;
        radius_slider.value = 64;
        focus_slider.value = 0.5;
        // As the frame loop sets it before each view.
        set_projection(width, height, 90);
        glClearColor(clear_rgb[0], clear_rgb[1], clear_rgb[2], 1);
        while (glGetError() != GL_NO_ERROR) {}
    }
    void TearDown() override
    {
        if (saved_gates) {
            gate_list = saved_gates;
            gate_count = saved_gate_count;
        }
        free_track();
        track_folder = nullptr;
        editor_enabled = 0;
        active_terrain = previous_terrain;
        empty_texture_caches();
    }
    // The track's gates give way to one of the test's until the test ends.
    void use_gate(gate* g)
    {
        saved_gates = gate_list;
        saved_gate_count = gate_count;
        gate_list = g;
        gate_count = 1;
    }
    // The window pixel (from the top-left corner) over world point (x, z).
    void pixel_of(float x, float z, int* px, int* py)
    {
        float per_pixel = world_size() * exp2f(-(float)zoom_slider.value) / (float)height;
        *px = (int)lroundf((x - editor.view_centre_x) / per_pixel) + width / 2;
        *py = (int)lroundf((z - editor.view_centre_z) / per_pixel) + height / 2;
    }
    float world_size() { return terrain_record.world_size; }
    std::vector<unsigned char> frame()
    {
        std::vector<unsigned char> pixels(3 * (size_t)width * height);
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glReadPixels(0, 0, width, height, GL_RGB, GL_UNSIGNED_BYTE, pixels.data());
        return pixels;
    }
    rgb at(const std::vector<unsigned char>& f, int x, int y)
    {
        const unsigned char* p = &f[3 * ((size_t)(height - 1 - y) * width + x)];
        return {p[0], p[1], p[2]};
    }
    // Whether any pixel within one of (x, y) has the colour, within 8 per channel.
    bool near(const std::vector<unsigned char>& f, int x, int y, rgb c)
    {
        for (int dy = -1; dy <= 1; dy++) {
            for (int dx = -1; dx <= 1; dx++) {
                rgb p = at(f, x + dx, y + dy);
                if (abs(p.r - c.r) <= 8 && abs(p.g - c.g) <= 8 && abs(p.b - c.b) <= 8)
                    return true;
            }
        }
        return false;
    }
    // The map over empty space, far from the terrain.
    void look_off_the_terrain()
    {
        editor.view_centre_x = -4 * world_size();
        editor.view_centre_z = -4 * world_size();
    }

    terrain_data* previous_terrain = nullptr;
    gate* saved_gates = nullptr;
    int saved_gate_count = 0;
};

const rgb clear_colour = {102, 153, 204};
const rgb white = {255, 255, 255};
const rgb black = {0, 0, 0};

TEST_F(editor_drawing_gl_test, EveryModeDrawsWithoutAGlError)
{
    pointer_x = 200;
    pointer_y = 120;
    editor.selected_gate = 0;
    editor.selected_point = 1;
    editor.selected_billboard = first_track_billboard;
    editor.line_anchor_x = editor.view_centre_x;
    editor.line_anchor_z = editor.view_centre_z;
    for (int mode = 0; mode < mode_count; mode++) {
        editor.mode = mode;
        draw_editor();
        EXPECT_EQ(glGetError(), (GLenum)GL_NO_ERROR) << mode;
        // A mode that hides rows clears their rectangles as it draws.
        if (mode != mode_decals) {
            EXPECT_EQ(level_choice.rect.x0, -1) << mode;
        }
    }
    // The ground shows under the map, the rows of the panel over it.
    std::vector<unsigned char> f = frame();
    rgb ground = at(f, 300, 200);
    EXPECT_FALSE(ground.r == clear_colour.r && ground.g == clear_colour.g);
}

TEST_F(editor_drawing_gl_test, PanelShadeAndBrushRings)
{
    look_off_the_terrain();
    editor.mode = mode_raise;
    pointer_x = 200;
    pointer_y = 120;
    draw_editor();
    std::vector<unsigned char> f = frame();
    // The panel's shade halves the colour behind it below the rows; past its fade nothing.
    rgb shade = at(f, 40, 235);
    EXPECT_NEAR(shade.r, clear_colour.r / 2, 3);
    EXPECT_NEAR(shade.b, clear_colour.b / 2, 3);
    EXPECT_TRUE(near(f, 90, 235, clear_colour));
    // The brush: Radius 64 pixels, its core at half of that, nothing at the cursor.
    EXPECT_TRUE(near(f, 200 + 64, 120, white));
    EXPECT_TRUE(near(f, 200, 120 - 64, white));
    EXPECT_TRUE(near(f, 200 - 32, 120, white));
    EXPECT_TRUE(near(f, 200, 120, clear_colour));
    EXPECT_TRUE(near(f, 200 + 48, 120, clear_colour));
}

TEST_F(editor_drawing_gl_test, AGateBulgesAlongItsDirection)
{
    look_off_the_terrain();
    // One pixel a world unit.
    zoom_slider.value = std::log2(world_size() / height);
    float x = editor.view_centre_x + 20, z = editor.view_centre_z - 20;
    gate g = {{x, 0, z}, {0, 0, 2}, 40, 0};
    use_gate(&g);
    editor.mode = mode_timing_gate;
    editor.selected_gate = -1;
    pointer_x = 10;
    pointer_y = 10;
    draw_editor();
    std::vector<unsigned char> f = frame();
    int px, py;
    pixel_of(x, z, &px, &py);
    float r = 40 * 0.70710678f;
    // The arc runs on the +z side (down the map); behind the gate there is none.
    EXPECT_TRUE(near(f, px + (int)lroundf(r), py + (int)lroundf(r), black));
    EXPECT_TRUE(near(f, px - (int)lroundf(r), py + (int)lroundf(r), black));
    EXPECT_TRUE(near(f, px - (int)lroundf(r), py - (int)lroundf(r), clear_colour));
    // Its straight side through the position.
    EXPECT_TRUE(near(f, px + 30, py, black));

    editor.selected_gate = 0;
    draw_editor();
    f = frame();
    EXPECT_TRUE(near(f, px + (int)lroundf(r), py + (int)lroundf(r), white));
    EXPECT_EQ(glGetError(), (GLenum)GL_NO_ERROR);
}

// The default Software ground back end keeps the tiles' pictures but makes no textures of them;
// the swatch shows each picture all the same, in its mean colour at the swatch's middle.
TEST_F(editor_drawing_gl_test, TheTileSwatchShowsTheTilesPicture)
{
    ASSERT_EQ(terrain_record.back_end, 1);
    ASSERT_GE(terrain_record.tile_type_count, 2);
    look_off_the_terrain();
    editor.mode = mode_tilemap_edit;
    pointer_x = 300;
    pointer_y = 200;
    // The swatch's middle, in window pixels from the top-left corner.
    float swatch[2] = {0, 0};
    walk_editor_panel(
        editor.mode,
        [](const panel_row& row, void* context) {
            if (row.text == panel_tile_swatch) {
                static_cast<float*>(context)[0] = row.x + 2;
                static_cast<float*>(context)[1] = row.y + 2;
            }
        },
        swatch);
    float unit = (float)height / panel_units_high;
    int sx = (int)(swatch[0] * unit), sy = (int)(-swatch[1] * unit);
    for (int tile = 0; tile < 2; tile++) {
        ASSERT_EQ(terrain_record.tile_textures[tile], 0u);
        const unsigned char* p = terrain_record.tile_pixels[tile];
        ASSERT_NE(p, nullptr);
        size_t n = (size_t)terrain_record.tile_widths[tile] * terrain_record.tile_heights[tile];
        double mean[3] = {0, 0, 0};
        for (size_t k = 0; k < n; k++)
            for (int c = 0; c < 3; c++)
                mean[c] += p[4 * k + c] / (double)n;
        tile_slider.value = tile;
        draw_editor();
        EXPECT_EQ(glGetError(), (GLenum)GL_NO_ERROR);
        rgb shown = at(frame(), sx, sy);
        EXPECT_NEAR(shown.r, mean[0], 40) << tile;
        EXPECT_NEAR(shown.g, mean[1], 40) << tile;
        EXPECT_NEAR(shown.b, mean[2], 40) << tile;
    }
    tile_slider.value = 0;
}

} // namespace

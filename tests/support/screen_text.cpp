// The overlay's lines of a captured screen compared with the same text drawn by the game's own
// text code in the overlay fixture's window of the same size.
#include "support/screen_text.h"

#include <GL/gl.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <utility>

#include "platform/display.h"
#include "presentation/menu_projection.h"
#include "presentation/projection.h"
#include "presentation/text_drawing.h"
#include "race/settings.h"
#include "resources/bitmap_font.h"
#include "resources/start_settings.h"
#include "support/data_folders_fixture.h"
#include "support/font_fixture.h"
#include "support/overlay_fixture.h"

namespace {

constexpr int screen_side = 1024; // the overlay fixture's window
constexpr int overlay_rows = 50;  // text rows a window height, as the overlay draws them
constexpr int lines_looked_at = overlay_rows; // below an open page too
constexpr double likeness_needed = 0.9;

// A text drawn over black on an overlay line: the box around it on the screen (rows from the
// top) and its grey in that box, row by row.
struct drawn_text {
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0; // x1 and y1 past the last
    std::vector<int> grey;
};

drawn_text draw_text_on_line(const std::string& text, int line)
{
    static std::map<std::pair<std::string, int>, drawn_text> drawn;
    auto found = drawn.find({text, line});
    if (found != drawn.end())
        return found->second;
    drawn_text out;
    zepl_display* window = overlay_window();
    if (!window)
        return out;
    zepl_display* saved = game_display;
    game_display = window;
    use_game_data_folders();
    // The main font of the window's own context, made once; whatever font a test made for
    // another window stays aside meanwhile.
    static bitmap_font font = {};
    fonts_aside aside = set_fonts_aside();
    if (!font.texture) {
        // The font's levels as start-up leaves them for the Model Texture Detail in force.
        int saved_skip = texture_skip_levels;
        texture_skip_levels = int(10 - model_texture_detail_slider.value);
        init_fonts();
        texture_skip_levels = saved_skip;
        font = main_font;
    }
    main_font = font;
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    set_projection(screen_side, screen_side, float(fov_slider.value));
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_ALPHA_TEST);
    glDisable(GL_LIGHTING);
    begin_row_projection(overlay_rows);
    glTranslatef(0, -float(line), 0);
    draw_text_grey_shadow(text.c_str());
    end_menu_projection();
    std::vector<unsigned char> pixels(size_t(screen_side) * screen_side);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, screen_side, screen_side, GL_RED, GL_UNSIGNED_BYTE, pixels.data());
    main_font.texture = 0; // kept for the next text
    put_fonts_back(aside);
    game_display = saved;
    auto at = [&](int x, int y) {
        return int(pixels[size_t(screen_side - 1 - y) * screen_side + size_t(x)]);
    };
    out.x0 = out.y0 = screen_side;
    for (int y = 0; y < screen_side; y++)
        for (int x = 0; x < screen_side; x++)
            if (at(x, y) > 0) {
                out.x0 = std::min(out.x0, x);
                out.y0 = std::min(out.y0, y);
                out.x1 = std::max(out.x1, x + 1);
                out.y1 = std::max(out.y1, y + 1);
            }
    for (int y = out.y0; y < out.y1; y++)
        for (int x = out.x0; x < out.x1; x++)
            out.grey.push_back(at(x, y));
    drawn[{text, line}] = out;
    return out;
}

// How alike the drawn text and the screen's darkest channel are in the text's box: their
// correlation, 1 for the same pattern whatever lies behind it.
double likeness(const screen_picture& screen, const drawn_text& text)
{
    double n = 0, sa = 0, sb = 0, saa = 0, sbb = 0, sab = 0;
    size_t i = 0;
    for (int y = text.y0; y < text.y1; y++)
        for (int x = text.x0; x < text.x1; x++, i++) {
            const unsigned char* p = screen.at(x, y);
            double a = text.grey[i], b = std::min({p[0], p[1], p[2]});
            n++;
            sa += a;
            sb += b;
            saa += a * a;
            sbb += b * b;
            sab += a * b;
        }
    double va = saa - sa * sa / n, vb = sbb - sb * sb / n;
    return n > 0 && va > 0 && vb > 0 ? (sab - sa * sb / n) / std::sqrt(va * vb) : 0;
}

} // namespace

int overlay_shows(const screen_picture& screen, const std::string& text)
{
    if (screen.width != screen_side || screen.height != screen_side)
        return 0;
    for (int line = 0; line < lines_looked_at; line++) {
        drawn_text drawn = draw_text_on_line(text, line);
        if (drawn.grey.empty())
            continue;
        double l = likeness(screen, drawn);
        if (l >= likeness_needed)
            return 1;
    }
    return 0;
}

bool wait_for_overlay(const std::string& display, const std::vector<std::string>& texts,
    double seconds, screen_picture* shown)
{
    return wait_for_screen(
        display,
        [&](const screen_picture& screen) {
            for (const std::string& text : texts)
                if (!overlay_shows(screen, text))
                    return false;
            return true;
        },
        seconds, shown);
}

// The loading screen and the loading text that shows it in a frame of its own.
#include "presentation/loading_screen.h"

#include "platform/display.h"
#include "platform/log.h"
#include "presentation/hud_pictures.h"
#include "presentation/menu_projection.h"
#include "presentation/projection.h"
#include "presentation/text_drawing.h"
#include "race/settings.h"
#include "terrain/track_loader.h"

#include <GL/gl.h>

// Both come from the build configuration.
const char* const build_string = "Tarnel build " TARNEL_BUILD_NUMBER ", " TARNEL_BUILD_DATE;

namespace {

constexpr int message_rows = 25;
constexpr float build_text_unit = 0.0625f; // of the view's half height

} // namespace

void draw_textured_quad(unsigned int texture, float x0, float y0, float x1, float y1)
{
    glDisable(GL_BLEND);
    glEnable(GL_TEXTURE_2D);
    glBindTexture(GL_TEXTURE_2D, texture);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_REPLACE);
    glColor4f(1, 1, 1, 1);
    glBegin(GL_QUADS);
    glTexCoord2f(0, 0);
    glVertex2f(x0, y0);
    glTexCoord2f(0, 1);
    glVertex2f(x0, y1);
    glTexCoord2f(1, 1);
    glVertex2f(x1, y1);
    glTexCoord2f(1, 0);
    glVertex2f(x1, y0);
    glEnd();
    glBindTexture(GL_TEXTURE_2D, 0);
    glDisable(GL_TEXTURE_2D);
}

void draw_loading_screen(const char* message)
{
    float w = view_half_width, h = view_half_height;
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_ALPHA_TEST);
    glTranslatef(0, 0, -1);
    draw_filled_rect(0, 0, 0, 1, -w, h, w, -h);
    // The 2:1 title covers the view: cut at the top and bottom of a wider one, else at the sides.
    // Without the picture the texts stand on black.
    if (title_texture) {
        if (w > 2 * h)
            draw_textured_quad(title_texture, -w, w / 2, w, -w / 2);
        else
            draw_textured_quad(title_texture, -2 * h, h, 2 * h, -h);
    }
    glLoadIdentity();
    if (message && message[0]) {
        log_printf("%s\n", message);
        begin_row_projection(message_rows);
        draw_text_rgba(1, 1, 1, 1, message);
        end_menu_projection();
    }
    glTranslatef(w, -h, -1);
    glScalef(h * build_text_unit, h * build_text_unit, 1);
    draw_text_right_shadow(0.75f, 0.75f, 0.75f, 1, 0, build_string);
    glLoadIdentity();
}

void show_loading_text(const char* text)
{
    display_frame* frame = game_display ? begin_gl_frame(game_display) : nullptr;
    if (!frame)
        return;
    set_projection(frame->width, frame->height, float(fov_slider.value));
    draw_loading_screen(text);
    end_gl_frame(game_display);
}

// The console page over the console ring.
#include "presentation/console_page.h"

#include "platform/gl_caps.h"
#include "presentation/menu_colours.h"
#include "presentation/menu_projection.h"
#include "presentation/menu_state.h"
#include "presentation/projection.h"
#include "presentation/text_drawing.h"
#include "presentation/widget_drawing.h"
#include "race/console_input.h"
#include "resources/console.h"

#include <GL/gl.h>

namespace {

constexpr const char* scrolled_marker = "^    ^    ^    ^    ^";
constexpr float console_width = 70.67f;
constexpr float input_width = 70.666664f;
constexpr float input_split = 0.009481132f; // a label part of 0.67 units
constexpr float left_margin = 0.67f;

} // namespace

widget_rect* const console_hits[] = {&console_input.rect, nullptr};

const char* console_page_line(int i)
{
    if (console_scroll > 0 && i == console_page_lines - 1)
        return scrolled_marker;
    int entry = console_ring.next_line + i - console_scroll - console_page_lines;
    while (entry < 0)
        entry += console_line_count;
    return console_ring.lines[entry % console_line_count];
}

void draw_console()
{
    bool gl = have_gl_context();
    if (gl)
        shade_whole_view(0, 0, 0, 0.75f);
    menu_pen pen = begin_menu_projection(53, left_margin, -1);
    for (int i = 0; gl && i < console_page_lines; i++) {
        glPushMatrix();
        glTranslatef(0, float(-i), 0);
        const char* line = console_page_line(i);
        if (console_scroll > 0 && i == console_page_lines - 1)
            draw_text_centred_shadow(0.75f, 0.75f, 0.75f, 1, 0, console_width, line);
        else
            draw_text_shadow(0.75f, 0.75f, 0.75f, 1, line);
        glPopMatrix();
    }
    menu_translate(&pen, 0, float(-console_page_lines));
    menu_translate(&pen, -left_margin, -3 * frame_thickness);
    draw_text_field_widget(&console_input, menu_focus == 0, &pen, input_width, 1, input_split);
    end_menu_projection();
}

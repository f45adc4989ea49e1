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
#include "resources/text_layout.h"

#include <GL/gl.h>
#include <cstring>

namespace {

// Shows the console ring's lines wrapped to the page, newest at the bottom, with the input field
// below. lay_out_console_page fills a fixed set of rows without drawing; draw_console then draws
// them from the top down. The rows hold pointers into the ring's own text, so they are good only
// until those lines change.
constexpr const char* scrolled_marker = "^    ^    ^    ^    ^";
constexpr float console_width = 70.67f;
constexpr float input_width = 70.666664f;
constexpr float input_split = 0.009481132f; // a label part of 0.67 units
constexpr float left_margin = 0.67f;

} // namespace

widget_rect* const console_hits[] = {&console_input.rect, nullptr};

void lay_out_console_page(float width, console_page_row rows[console_page_lines])
{
    int r = console_page_lines - 1;
    int back = 0;
    // The marker takes the place of the newest line shown.
    if (console_scroll > 0) {
        rows[r--] = {scrolled_marker, scrolled_marker, scrolled_marker + strlen(scrolled_marker)};
        back = 1;
    }
    // Never past the oldest line, which scrolling back as far as it goes shows at the top.
    for (; r >= 0 && back < console_line_count - console_scroll; back++) {
        // next_line is one past the newest line. In a ring of 100 with next_line 2, back = 3 gives
        // -2; adding the count after the first % makes that 98, as % keeps the sign.
        int entry = console_ring.next_line - 1 - console_scroll - back;
        entry = (entry % console_line_count + console_line_count) % console_line_count;
        const char* line = console_ring.lines[entry];
        const char* starts[console_line_size];
        const char* ends[console_line_size];
        int count = 0;
        const char* start = line;
        // The body runs at least once, so an empty line still takes a row.
        do {
            starts[count] = start;
            ends[count] = text_row_end(start, width);
            start = next_text_row(ends[count++]);
        } while (*start && count < console_line_size);
        // Last row first, since the page fills upwards; a long line at the top loses its first
        // rows.
        for (int j = count - 1; j >= 0 && r >= 0; j--)
            rows[r--] = {line, starts[j], ends[j]};
    }
    // Rows left over get empty text rather than null pointers, so the drawing needs no special
    // case.
    for (; r >= 0; r--)
        rows[r] = {"", "", ""};
}

void draw_console()
{
    bool gl = have_gl_context();
    if (gl)
        shade_whole_view(0, 0, 0, 0.75f);
    menu_pen pen = begin_menu_projection(53, left_margin, -1);
    console_page_row rows[console_page_lines];
    // The wrapping width leaves a margin on both sides: 70.67 - 1.34 = 69.33.
    lay_out_console_page(console_width - 2 * left_margin, rows);
    for (int i = 0; gl && i < console_page_lines; i++) {
        glPushMatrix();
        glTranslatef(0, float(-i), 0);
        const console_page_row& row = rows[i];
        // Must match the test in lay_out_console_page that puts the marker in the bottom row.
        if (console_scroll > 0 && i == console_page_lines - 1)
            draw_text_centred_shadow(0.75f, 0.75f, 0.75f, 1, 0, console_width, row.line);
        else
            draw_text_row_shadow(0.75f, 0.75f, 0.75f, 1, row.line, row.start, row.end);
        glPopMatrix();
    }
    menu_translate(&pen, 0, float(-console_page_lines));
    // Takes back the left margin, as the input field spans the full width.
    menu_translate(&pen, -left_margin, -3 * frame_thickness);
    draw_text_field_widget(&console_input, menu_focus == 0, &pen, input_width, 1, input_split);
    end_menu_projection();
}

// Hit tests and key operations of the widget records.
#include "race/widget_keys.h"

#include "race/frame_loop.h"

#include <cmath>

namespace {

// A click this close to a slider's track, in pixels, still places the value.
constexpr int track_reach = 15;
constexpr int space_code = 32;

bool activates(int code)
{
    return code == menu_keys[menu_enter] || code == menu_keys[menu_keypad_enter] ||
        code == space_code;
}

bool select_inside(const widget_rect* rect, int code)
{
    return code == menu_keys[menu_cursor_left] && mouse_in_widget(rect);
}

} // namespace

int mouse_in_widget(const widget_rect* rect)
{
    return rect->x0 < pointer_x && pointer_x < rect->x1 && rect->y0 < pointer_y &&
        pointer_y < rect->y1;
}

int find_widget_under_mouse(widget_rect* const* list)
{
    for (int i = 0; list && list[i]; i++)
        if (mouse_in_widget(list[i]))
            return i;
    return -1;
}

void clear_widget_rect(widget_rect* rect) { *rect = widget_rect{}; }

int button_key_pressed(const button_widget* button, int code)
{
    return activates(code) || select_inside(&button->rect, code);
}

void choice_key_pressed(choice_widget* choice, int code)
{
    if (activates(code) || code == menu_keys[menu_right] || select_inside(&choice->rect, code))
        choice->current++;
    else if (code == menu_keys[menu_left])
        choice->current--;
    if (choice->current < 0)
        choice->current = choice->count - 1;
    if (choice->current >= choice->count)
        choice->current = 0;
}

void slider_key_pressed(slider_widget* slider, int code)
{
    double value;
    if (code == menu_keys[menu_left]) {
        value = slider->value - slider->step;
    } else if (code == menu_keys[menu_right]) {
        value = slider->value + slider->step;
    } else if ((code == menu_keys[menu_cursor_left] || code == held_select_code) &&
        mouse_in_widget(&slider->rect) && slider->track_x0 - track_reach <= pointer_x &&
        pointer_x <= slider->track_x1 + track_reach && slider->track_x1 > slider->track_x0 &&
        slider->step > 0) {
        double f = double(pointer_x - slider->track_x0) / (slider->track_x1 - slider->track_x0);
        value = std::floor(f * (slider->max - slider->min) / slider->step + 0.5) * slider->step +
            slider->min;
    } else {
        return;
    }
    slider->value = slider_value_in_range(slider, value);
}

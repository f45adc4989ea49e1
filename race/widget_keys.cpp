// Hit tests and key operations of the widget records.
#include "race/widget_keys.h"

#include "terrain/clamp.h"

#include <cmath>
#include <cstring>

namespace {

// A click this close to a slider's track, in pixels, still places the value.
constexpr int track_reach = 15;
constexpr int space_code = 32;
constexpr int backspace_code = 8;
constexpr int delete_code = 127;

bool activates(int code)
{
    return code == menu_keys[menu_enter] || code == menu_keys[menu_keypad_enter] ||
        code == space_code;
}

bool select_inside(const widget_rect* rect, int code)
{
    return code == menu_keys[menu_cursor_left] && mouse_in_widget(rect);
}

// Removes the character at position; the terminator moves along.
void remove_character(char* text, int position, int length)
{
    memmove(text + position, text + position + 1, size_t(length - position));
}

} // namespace

int menu_keys[menu_key_count];
int pointer_x = 0;
int pointer_y = 0;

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

int choice_key_pressed(choice_widget* choice, int code)
{
    if (choice->count <= 0)
        return 0;
    int old = choice->current;
    if (activates(code) || code == menu_keys[menu_right] || select_inside(&choice->rect, code))
        choice->current++;
    else if (code == menu_keys[menu_left])
        choice->current--;
    if (choice->current < 0)
        choice->current = choice->count - 1;
    if (choice->current >= choice->count)
        choice->current = 0;
    return choice->current != old;
}

int slider_key_pressed(slider_widget* slider, int code)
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
        // A track of no width (a tiny window) gives the pointer no place on it.
        double f = double(pointer_x - slider->track_x0) / (slider->track_x1 - slider->track_x0);
        value = std::floor(f * (slider->max - slider->min) / slider->step + 0.5) * slider->step +
            slider->min;
    } else {
        return 0;
    }
    double old = slider->value;
    slider->value = slider_value_in_range(slider, value);
    return slider->value != old;
}

int text_field_key_pressed(text_field_widget* field, int code)
{
    char* text = field->buffer;
    int length = int(strlen(text));
    // A cursor left past the end by a shorter text set since counts from the end.
    int cursor = clamp_int(field->cursor, 0, length);
    if (code == menu_keys[menu_left] || code == menu_keys[menu_right]) {
        int old = field->cursor;
        field->cursor = clamp_int(cursor + (code == menu_keys[menu_left] ? -1 : 1), 0, length);
        return field->cursor != old;
    }
    if (code == backspace_code) {
        if (cursor == 0)
            return 0;
        field->cursor = --cursor;
        remove_character(text, cursor, length);
        return 1;
    }
    if (code == delete_code) {
        // At or past the end there is nothing to delete.
        if (cursor >= length)
            return 0;
        remove_character(text, cursor, length);
        return 1;
    }
    if (code < ' ' || code > '~' || cursor >= field->capacity)
        return 0;
    if (field->insert) {
        // The last character falls off a full field.
        memmove(text + cursor + 1, text + cursor, size_t(field->capacity - 1 - cursor));
        text[field->capacity] = 0;
    } else if (cursor == length) {
        text[cursor + 1] = 0;
    }
    text[cursor] = char(code);
    field->cursor = cursor + 1;
    return 1;
}

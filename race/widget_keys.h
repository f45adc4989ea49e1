// The widget kit's hit tests against the pointer and its key operations: how one control code
// changes a button, choice, slider or text field record. Menus and the editor panel share them.
// The menu controls are menu_keys; besides them space, Backspace 8, Delete 127 and the
// printable characters.
#pragma once

#include "race/setting_records.h"

// The menu controls by name, looked up when the frame loop opens its input.
enum {
    menu_up,
    menu_down,
    menu_left,
    menu_right,
    menu_enter,
    menu_keypad_enter,
    menu_esc,
    menu_pause,
    menu_cursor_left,
    menu_cursor_right,
    menu_page_up,
    menu_page_down,
    menu_key_count,
};
extern int menu_keys[menu_key_count];

// The pointer as the cursor axes read it; the frame loop moves it once a frame.
extern int pointer_x;
extern int pointer_y;

// The code the frame loop sends while the pointer moves with the select button held.
constexpr int held_select_code = 16;

// 1 when the pointer lies strictly inside the rectangle (its edges are outside).
int mouse_in_widget(const widget_rect* rect);
// Index of the first rectangle of the null-terminated list that holds the pointer, or -1.
int find_widget_under_mouse(widget_rect* const* list);
// Nothing hits the row until it is drawn again.
void clear_widget_rect(widget_rect* rect);

// 1 when the code activates the button: enter, keypad enter, space, or the select click inside it.
int button_key_pressed(const button_widget* button, int code);
// Steps the choice on enter, keypad enter, space, right or the select click inside it, back on
// left, wrapping both ways. 1 when it moved.
int choice_key_pressed(choice_widget* choice, int code);
// Left and right step; the select click or the held code near the track places the value on
// the step grid from min. In single precision within the range; 1 when it changed.
int slider_key_pressed(slider_widget* slider, int code);
// Moves the cursor, deletes, or takes a printable character (32..126) while the cursor is
// below the capacity. 1 when the text or the cursor changed.
int text_field_key_pressed(text_field_widget* field, int code);

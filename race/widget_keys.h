// The widget kit's hit tests against the pointer and its key operations: how one control code
// changes a button, choice or slider record. Menus and the editor panel share them.
#pragma once

#include "race/setting_records.h"

// The code the frame loop sends while the pointer moves with the select button held.
constexpr int held_select_code = 16;

// 1 when the pointer lies strictly inside the rectangle.
int mouse_in_widget(const widget_rect* rect);
// Index of the first rectangle of the null-terminated list that holds the pointer, or -1.
int find_widget_under_mouse(widget_rect* const* list);
void clear_widget_rect(widget_rect* rect);

// 1 when the code activates the button: enter, keypad enter, space, or the select click inside it.
int button_key_pressed(const button_widget* button, int code);
// Steps the choice, wrapping both ways.
void choice_key_pressed(choice_widget* choice, int code);
// Left and right step; the select click or the held code near the track places the value.
void slider_key_pressed(slider_widget* slider, int code);

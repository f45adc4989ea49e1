// The five records that hold the game's settings and are at the same time the menus' widgets:
// buttons, choices, sliders, text fields and key bindings. Their static initial values are the
// defaults; the configuration and setup readers fill them and everything else reads them in
// place.
#pragma once

struct input_axis;

// Window pixels, origin at the top-left corner, y downward; all -1 while the row is not placed.
struct widget_rect {
    int x0 = -1;
    int y0 = -1;
    int x1 = -1;
    int y1 = -1;
};

struct button_widget {
    const char* label; // null for an empty list entry
    widget_rect rect;
};

struct choice_widget {
    const char* label;
    const char* const* names; // may be built at run time
    int count;
    int current; // the setting's value, 0..count - 1
    widget_rect rect;
};

struct slider_widget {
    const char* label;
    double value;
    double step;
    double min;
    double max;
    widget_rect rect;
    int track_x0 = -1; // the track's pixel columns, recorded while drawing
    int track_x1 = -1;
};

struct text_field_widget {
    const char* label;
    int capacity; // the buffer holds capacity + 1 bytes and is always terminated
    char* buffer;
    int cursor;
    int insert; // 1: typed characters are inserted, 0: they overwrite
    widget_rect rect;
};

// Bound to a key or to an axis, or neither.
struct key_binding {
    const char* label;
    const char* key_name;  // interned, or null
    int key_code;          // resolved from key_name at start-up and after a capture
    const char* axis_name; // interned, or null
    input_axis* axis;
    float axis_offset;
    float axis_scale; // its sign is the direction of the axis that drives the control
    widget_rect rect;
};

// The first name equal to text (case matters) becomes current: 1, else 0 and no change.
int set_choice_by_name(choice_widget* choice, const char* text);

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
    const char* default_key; // the key it has without a configuration
};

// Records as their tables define them: label, default and range.
extern const char* const no_yes_names[2]; // "No", "Yes"
enum { choice_no = 0, choice_yes = 1 };

constexpr choice_widget yes_no_choice(const char* label, int current)
{
    return {label, no_yes_names, 2, current, {}};
}

constexpr slider_widget make_slider(
    const char* label, double value, double step, double min, double max)
{
    return {label, value, step, min, max, {}};
}

constexpr key_binding make_binding(const char* label, const char* name)
{
    return {label, name, 0, nullptr, nullptr, 0.0f, 1.0f, {}, name};
}

// The first name equal to text (case matters) becomes current: 1, else 0 and no change.
int set_choice_by_name(choice_widget* choice, const char* text);
// Reads one number as "%f" does, finite only, and stores it clamped to the range (all in single
// precision): 1, else 0 and no change.
int set_slider_from_string(slider_widget* slider, const char* text);
// Copies at most capacity characters and zero-fills the rest of the buffer; the cursor stays.
int set_text_field(text_field_widget* field, const char* text);
// value rounded to single precision and clamped to the slider's range at that precision.
double slider_value_in_range(const slider_widget* slider, double value);

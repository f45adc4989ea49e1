// The widget kit's colours: the colour pairs that menu rows are drawn in (a box colour and the
// text colour behind it), the menu backdrop, and the kit's two sizes in menu units.
#pragma once

struct menu_colour {
    float r, g, b, a; // 0..1
};

struct colour_pair {
    menu_colour box;
    menu_colour text;
};

extern const colour_pair label_colours;       // titles and the label part of every row
extern const colour_pair value_colours;       // buttons and value parts not in focus
extern const colour_pair focus_colours;       // the row in focus
extern const colour_pair list_colours_even;   // list entries with an even state number
extern const colour_pair list_colours_odd;    // list entries with an odd state number
extern const colour_pair start_colours;       // the green start buttons
extern const colour_pair start_focus_colours; // the green start buttons in focus
extern const colour_pair available_colours;
extern const colour_pair unavailable_colours;
extern const menu_colour backdrop_colour;

constexpr float frame_thickness = 0.125f;  // menu units
constexpr float menu_button_width = 15.0f; // titles and left-column buttons

// The kit's colour pairs, box first.
#include "presentation/menu_colours.h"

// Holds the constant colours for menu rows, a box and a text colour for each row state, and the
// backdrop's single colour.
const colour_pair label_colours = {{0, 0, 0, 0.25f}, {0.9f, 0.9f, 0.9f, 1}};
const colour_pair value_colours = {{0.5f, 0.5f, 0.5f, 0.25f}, {0.9f, 0.9f, 0.9f, 0.8f}};
// Focus inverts the usual look: black text on a pale, nearly opaque box.
const colour_pair focus_colours = {{0.9f, 0.9f, 0.9f, 0.8f}, {0, 0, 0, 1}};
const colour_pair list_colours_even = {{0.3f, 0.3f, 0.3f, 0.25f}, {0.9f, 0.9f, 0.9f, 0.8f}};
const colour_pair list_colours_odd = {{0.2f, 0.2f, 0.2f, 0.25f}, {0.9f, 0.9f, 0.9f, 0.8f}};
const colour_pair start_colours = {{0, 1, 0, 0.3f}, {0.9f, 0.9f, 0.9f, 0.8f}};
// Focus keeps the green and raises the box alpha from 0.3 to 0.8.
const colour_pair start_focus_colours = {{0, 1, 0, 0.8f}, {0.9f, 0.9f, 0.9f, 1}};
const colour_pair available_colours = {{0, 1, 0, 0.5f}, {0.9f, 0.9f, 0.9f, 1}};
const colour_pair unavailable_colours = {{1, 0, 0, 0.5f}, {0, 0, 0, 1}};
const menu_colour backdrop_colour = {0.2f, 0.2f, 0.2f, 0.5f};

// The main font's glyph shapes: one small dot table per printable character, which the data
// program smooths and scales up into the font image.
#pragma once

constexpr int glyph_dot_columns = 5;
constexpr int glyph_dot_rows = 9; // rows 0-6 reach the baseline, 7 and 8 are descenders
constexpr char first_font_character = '!';
constexpr int font_character_count = 94; // "!" to "~"

// The dots of a character from "!" to "~": glyph_dot_rows rows of glyph_dot_columns, top first,
// '#' a dot, rows separated by one blank; rows left out at the end are empty.
const char* font_glyph_dots(char c);

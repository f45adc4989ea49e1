// The game's fonts set aside while a test or helper makes its own with init_fonts in the GL
// context current, and put back after it: a main font's texture names nothing in another
// window's context, so a font made for one window must not outlive its user.
#pragma once

#include "resources/bitmap_font.h"

struct fonts_aside {
    bitmap_font main, numbers, condensed;
};

// Copies the three fonts and empties them, so init_fonts frees nothing of theirs.
fonts_aside set_fonts_aside();
// Deletes the main font's texture in the current context, frees the number fonts' pixels and
// puts the fonts set aside back.
void put_fonts_back(const fonts_aside& aside);

// Setting the game's fonts aside.
#include "support/font_fixture.h"

#include <GL/gl.h>

#include <cstdlib>

fonts_aside set_fonts_aside()
{
    fonts_aside aside = {main_font, number_font, condensed_number_font};
    // Nothing is freed here: from now on the returned copy holds the pixels and the texture name,
    // so it must reach put_fonts_back.
    main_font = number_font = condensed_number_font = {};
    return aside;
}

void put_fonts_back(const fonts_aside& aside)
{
    // Zero is no texture, as when init_fonts never ran.
    if (main_font.texture)
        glDeleteTextures(1, &main_font.texture);
    free(main_font.pixels);
    free(number_font.pixels);
    free(condensed_number_font.pixels);
    main_font = aside.main;
    number_font = aside.numbers;
    condensed_number_font = aside.condensed;
}

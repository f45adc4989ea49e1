// The loading screen: the title picture over black, the step under way and the build string,
// shown while no track is loaded and while a race or a track is being set up.
#pragma once

// The text naming this build.
extern const char* const build_string;

// Blending off, the texture drawn white with GL_REPLACE, its (0, 0) at (x0, y0) and (1, 1) at
// (x1, y1); texturing off afterwards.
void draw_textured_quad(unsigned int texture, float x0, float y0, float x1, float y1);
// Into the current frame after set_projection; a message that is not empty is logged too.
void draw_loading_screen(const char* message);
// The loading text: one loading screen frame on the game's display with the step under way. The
// track loader and the race restart show their progress through it (show_loading_step);
// nothing happens without a display or while it gives no frame.
void show_loading_text(const char* text);

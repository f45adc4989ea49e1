// The pictures of the HUD and the loading screen, loaded once at start-up and kept for good.
#pragma once

extern unsigned int tach_texture;     // the tachometer dial
extern unsigned int shifter_texture;  // gear digits, a 3 x 3 grid of cells
extern unsigned int pitboard_texture; // the pit board
extern unsigned int title_texture;    // the title, 2:1

// Each is 0 when its file cannot be loaded (or without a GL context).
void load_hud_pictures();

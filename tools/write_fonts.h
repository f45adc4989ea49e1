// The game's three fonts: "font.png", the main font of all text on screen, and "numbers.png"
// and "numbers-condensed.png", the digits that number plates are drawn with.
#pragma once

// folder is the data folder, without a trailing '/'. 1 when every file was written.
int write_fonts(const char* folder);

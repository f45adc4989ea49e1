// The loading text: one loading screen frame on the game's display with the step under way. The
// track loader and the race restart show their progress through it; nothing happens without a
// display or while it gives no frame.
#pragma once

void show_loading_text(const char* text);

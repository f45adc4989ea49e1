// The game's display on SDL's dummy video driver, with the frame loop's input looked up on it
// and the event ring empty, for tests that feed events through the ring and the loop's tick.
#pragma once

// 1 when game_display is open.
int open_dummy_game_display(int width, int height);
void close_dummy_game_display();

// The game's clock: seconds of game time, advanced by race control's frame loop and read in place
// by the console's line ageing and the drawing.
#pragma once

extern double game_clock;

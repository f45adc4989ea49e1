// The overlay drawn after every view: the results board once the leader has finished, then the
// statistics lines (frame rate, race time, ping, render counters) and the newest console lines.
#pragma once

// slot's row of the board is drawn white.
void draw_results_and_stats(int slot);

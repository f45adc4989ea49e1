// The overlay drawn after every view: the results board once the leader has finished, then the
// statistics lines (frame rate, race time, ping, render counters) and the newest console lines.
#pragma once

// slot's row of the board is drawn white. The console lines stand below the statistics, unless
// a menu page is open over them: then draw_messages_over_menu draws them after the menu.
void draw_results_and_stats(int slot);
// The console lines where the last draw_results_and_stats left them, while a page other than
// the console (which lists them itself) is open; nothing otherwise.
void draw_messages_over_menu();

// One small window with a GL context for a whole GL test program, probed like start-up does;
// each function hands its window out with its context current.
#pragma once

struct zepl_display;

// Opens the window on first use (null when no display can be opened).
zepl_display* test_gl_window();
// A window as large as the largest copied ground texture (256 x 256), kept as the game's display
// so the ground texture size follows it; probed like the other.
zepl_display* ground_test_window();
// The ground test window as a square menu window: the window size the menus read, a viewport
// over it and a frustum of half extents 0.5 at distance 1. Null when no window opened.
zepl_display* square_menu_window();
// A 4:3 window for pictures of whole scenes, kept as the game's display so that a race
// restart draws its loading screens into it.
constexpr int scene_window_width = 160;
constexpr int scene_window_height = 120;
zepl_display* scene_test_window();

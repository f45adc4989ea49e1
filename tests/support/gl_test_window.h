// One small window with a GL context for a whole GL test program, probed like start-up does.
#pragma once

struct zepl_display;

// Opens the window on first use (null when no display can be opened).
zepl_display* test_gl_window();

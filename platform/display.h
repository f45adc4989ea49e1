// The game's window and GL context.
#pragma once

struct zepl_display;

void close_gl_display(zepl_display* display);

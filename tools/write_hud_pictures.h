// The HUD's pictures and the title: the tachometer dial, whose marks follow the needle (-135
// degrees at 0, straight up at 8000, +135 degrees at 16000 rpm), the 3 x 3 gear digits (N 1 2,
// 3 4 5, 6), the pit board painted within its texture rows 0.1875-0.875, and the 2:1 title.
#pragma once

// folder is the data folder. 1 when every picture was written.
int write_hud_pictures(const char* folder);

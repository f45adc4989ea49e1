// The main menu, the quit page and the backdrop every page but the console starts with.
#pragma once
#include "race/setting_records.h"

extern widget_rect* const main_menu_hits[];

// The dimmed view with the build string.
void draw_menu_backdrop();
void draw_main_menu();
void main_menu_key(int code);
void draw_quit_screen();
void quit_screen_key(int code);
// The disclaimer's alpha at game time clock: whole until 9 s, gone from 10 s.
float disclaimer_alpha(double clock);

// Which menu page is open and which row has the focus; the frame loop routes presses to the
// open page and ends when quit_requested is set.
#pragma once

extern int menu_screen;       // the open page, -1 for none
extern int menu_focus;        // the row in focus, from 0
extern int menu_page_changed; // set while a page change of this tick's input is fresh
extern int quit_requested;    // the frame loop ends and the program shuts down

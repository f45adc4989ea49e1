// What the screen shows of the game's menus and editor, for the runs of the program driven by
// keys. The row in focus is a light grey box (bright green for a page's start button) whatever
// lies behind it, and so is the editor panel's current mode; neither the title picture, the
// race nor the editor's map has long runs of those colours.
#pragma once
#include <string>

#include "support/program_run.h"

// What a view of the screen keeps, as text that two pictures share when the view saw no change.
using screen_view = std::string (*)(const screen_picture& picture);
// The runs of the focus colours along each line of pixels: it changes when the focus moves or
// the focused row's text changes, never with the race moving behind the menu.
std::string focus_view(const screen_picture& picture);
// The picture but its bottom tenth, where the main menu's notice fades out: for pages over the
// title picture, which stands still.
std::string title_view(const screen_picture& picture);
// The whole picture.
std::string whole_view(const screen_picture& picture);

// The main menu with New Race in focus: a light box from the left edge along the first row.
bool main_menu_shown(const screen_picture& picture);
// No row is in focus: no menu page of rows is open.
bool no_focus_shown(const screen_picture& picture);
// The quit page: no rows, its white prompt across the middle of the screen.
bool quit_page_shown(const screen_picture& picture);

// Waits until the game shows its main menu with New Race in focus, the state that the first
// keys of a run are for.
bool wait_for_main_menu(const std::string& display, double seconds);
// Captures until two pictures in a row look the same to view (the drawing has settled); that
// look into *look.
bool wait_for_still_screen(
    const std::string& display, screen_view view, double seconds, std::string* look);
// The same, for a look other than before.
bool wait_for_change(
    const std::string& display, screen_view view, const std::string& before, double seconds);
// Types the keys, then waits for the view of the screen to change from what it was before and
// settle: the program has taken the keys and drawn what they did. A key that changes the page
// must be the last one, since the page change drops the keys after it in the same tick.
bool keys_then_change(
    const std::string& display, const std::string& keys, screen_view view, double seconds);

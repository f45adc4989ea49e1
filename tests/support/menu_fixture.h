// The menus driven as the frame loop drives them, without a window: SDL's dummy display for the
// event ring, the menu keys looked up, a 640 x 480 window's view for placing the rows, and ticks
// whose input events are the keys given. menu_test does it for a test; other fixtures call the
// functions themselves.
#pragma once
#include <gtest/gtest.h>

#include <initializer_list>

#include "race/setting_records.h"
#include "race/widget_keys.h"
#include "support/saved_value.h"

// Opens the dummy display and the loop's input with no page open; and closes them.
void open_menu_driver();
void close_menu_driver();
// One tick whose events are these presses, each released after it.
void menu_tick(std::initializer_list<int> codes);
// Draws the open page (recording its rows) and lets the pointer at (x, y) hover.
void menu_hover(int x, int y);
// Points at the middle of a row drawn on the open page and hovers there.
void hover_over(const widget_rect& rect);
// The control code of a menu key (menu_up ... menu_page_down).
int menu_code(int key);

class menu_test : public testing::Test {
  protected:
    saved_value<int> saved_pointer_x{pointer_x};
    saved_value<int> saved_pointer_y{pointer_y};
    void SetUp() override { open_menu_driver(); }
    void TearDown() override { close_menu_driver(); }
    void tick(std::initializer_list<int> codes) { menu_tick(codes); }
    void hover(int x, int y) { menu_hover(x, y); }
    static void centre_of(const widget_rect& rect, int* x, int* y)
    {
        *x = (rect.x0 + rect.x1) / 2;
        *y = (rect.y0 + rect.y1) / 2;
    }
};

// The menus driven as the frame loop drives them, without a window: SDL's dummy display for the
// event ring, the menu keys looked up, a 640 x 480 window's view for placing the rows, and ticks
// whose input events are the keys given.
#pragma once
#include <gtest/gtest.h>

#include <initializer_list>

#include "race/setting_records.h"

class menu_test : public testing::Test {
  protected:
    void SetUp() override;
    void TearDown() override;
    // One tick whose events are these presses, each released after it.
    void tick(std::initializer_list<int> codes);
    // Draws the open page (recording its rows) and lets the pointer at (x, y) hover.
    void hover(int x, int y);
    // The middle of a row's rectangle.
    static void centre_of(const widget_rect& rect, int* x, int* y);
};

// The control code of a menu key (menu_up ... menu_page_down).
int menu_code(int key);

// What the menu pages share in placing their rows: a pen that knows its offset from the page's
// start, so each row is placed by its own page position, and the opening of a titled page.
#pragma once
#include "presentation/menu_projection.h"
#include "race/setting_records.h"

struct page_pen {
    menu_pen pen;
    float x = 0, y = 0; // menu units from the page's start
};

// Moves the pen (and the GL transform) to that page position.
void move_page_pen(page_pen* p, float x, float y);
// The backdrop, a 32-row page projection from (0, -1.125) and the title at its start.
page_pen begin_titled_page(button_widget* title);

// The shared placing of the menu pages' rows.
#include "presentation/page_layout.h"

#include "presentation/main_menu.h"
#include "presentation/widget_drawing.h"

// Places menu rows by absolute page position: each move translates by the difference from the
// recorded offset, so that offset must keep matching the pen.
void move_page_pen(page_pen* p, float x, float y)
{
    menu_translate(&p->pen, x - p->x, y - p->y);
    p->x = x;
    p->y = y;
}

page_pen begin_titled_page(button_widget* title)
{
    draw_menu_backdrop();
    page_pen p;
    p.pen = begin_menu_projection(32, 0, -1.125f);
    draw_label_widget(title, &label_colours, &p.pen, menu_button_width, 0.5f);
    return p;
}

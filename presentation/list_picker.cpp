// The paged list picker: any page chooses one name of a long choice here, 20 names a page.
#include "presentation/menu_colours.h"
#include "presentation/menu_pages.h"
#include "presentation/menu_state.h"
#include "presentation/race_menus.h"
#include "presentation/widget_drawing.h"
#include "race/widget_keys.h"

// Shows one page of a choice's names as buttons and hands the chosen index to a callback.
// open_list_picker stores the choice, the title, the callback and the page to return to, and the
// drawing and key code work from that shared state. The button labels are a copy of the current
// page's names, so fill_picker_entries has to run after each change of picker_choice or
// picker_page. The picker itself leaves the choice's current entry alone; a callback such as
// set_picked_choice changes it.
choice_widget* picker_choice = nullptr;
const char* picker_title = "";
int picker_return_page = -1;
void (*picker_callback)(int entry) = nullptr;
int picker_page = 0;
button_widget picker_entries[list_page_entries];

namespace {

// These row numbers are both menu_focus values and indices into list_picker_hits, so the two must
// keep the same order.
constexpr int cancel_row = 0;
constexpr int prev_row = 1;
constexpr int first_entry_row = 2;
constexpr int next_row = first_entry_row + list_page_entries;

button_widget cancel_button = {"Cancel", {}};
button_widget prev_button = {"Prev Page", {}};
button_widget next_button = {"Next Page", {}};

void fill_picker_entries()
{
    int count = picker_choice ? picker_choice->count : 0;
    for (int i = 0; i < list_page_entries; i++) {
        int j = list_page_entries * picker_page + i;
        // A null label marks a place past the end of the list, which drawing and key handling both
        // test. With 45 names, page 2 fills entries 0 to 4 with names 40 to 44 and leaves the rest
        // null.
        picker_entries[i].label = j < count ? picker_choice->names[j] : nullptr;
    }
}

} // namespace

// One element for each row up to next_row, and a last one that stays null to end the list for the
// hover test.
widget_rect* list_picker_hits[next_row + 2] = {};

namespace {
// The hit list in row order: Cancel, Prev Page, the entries, Next Page.
struct picker_hits_filled {
    picker_hits_filled()
    {
        list_picker_hits[cancel_row] = &cancel_button.rect;
        list_picker_hits[prev_row] = &prev_button.rect;
        for (int i = 0; i < list_page_entries; i++)
            list_picker_hits[first_entry_row + i] = &picker_entries[i].rect;
        list_picker_hits[next_row] = &next_button.rect;
    }
} picker_hits_fill;
} // namespace

int list_page_count(int count)
{
    // Rounds up, so 41 names give (41 + 19) / 20 = 3 pages. An empty list still counts as one
    // page, which keeps the last page number at 0 or more.
    int pages = (count + list_page_entries - 1) / list_page_entries;
    return pages > 1 ? pages : 1;
}

int turned_list_page(int page, int step, int count)
{
    int last = list_page_count(count) - 1;
    page += step;
    return page < 0 ? 0 : page > last ? last : page;
}

void open_list_picker(choice_widget* choice, const char* title, void (*callback)(int entry))
{
    // Has to be read before open_menu_page overwrites menu_screen.
    picker_return_page = menu_screen;
    picker_choice = choice;
    picker_title = title;
    picker_callback = callback;
    open_menu_page(page_list_picker);
    picker_page = 0;
    fill_picker_entries();
}

// Has the signature of a picker callback. picker_choice stays set after the page closes, so it is
// still there when the callback runs; an entry outside the list changes nothing.
void set_picked_choice(int entry)
{
    if (picker_choice && entry >= 0 && entry < picker_choice->count)
        picker_choice->current = entry;
}

void draw_list_entries(button_widget* entries, int first_row, const menu_pen& origin, menu_pen* pen)
{
    for (int i = 0; i < list_page_entries; i++) {
        move_pen_to(pen, origin, list_x, list_entry_y(i));
        // The hit list still points at an empty entry, so its rectangle from a fuller page is
        // cleared.
        if (entries[i].label)
            draw_toggle_widget(&entries[i], i, menu_focus == first_row + i, pen, list_width, 0);
        else
            clear_widget_rect(&entries[i].rect);
    }
}

void draw_list_picker()
{
    menu_pen origin = begin_titled_page(picker_title), pen = origin;
    move_pen_to(&pen, origin, 0, -2);
    draw_button_widget(&cancel_button, menu_focus == cancel_row, &pen, menu_button_width, 0.5f);
    move_pen_to(&pen, origin, list_x, -4);
    draw_button_widget(&prev_button, menu_focus == prev_row, &pen, list_width, 0.5f);
    draw_list_entries(picker_entries, first_entry_row, origin, &pen);
    move_pen_to(&pen, origin, list_x, list_entry_y(list_page_entries - 1) - 1.375f);
    draw_button_widget(&next_button, menu_focus == next_row, &pen, list_width, 0.5f);
    end_menu_projection();
}

// Carries the focus over the empty rows in the direction of travel. With 45 names on page 2, n is
// 5 and rows 7 to 21 are empty: down from row 6 ends on Next Page at 22, and up from 22 ends on
// row 6. Any code but up moves it down.
void skip_empty_entries(int code, int count, int page, int first_row)
{
    int d = code == menu_keys[menu_up] ? -1 : 1;
    int n = count - list_page_entries * page;
    int next = first_row + list_page_entries;
    if (n <= list_page_entries)
        while (n + first_row <= menu_focus && menu_focus < next)
            menu_focus += d;
    menu_focus = menu_focus < 0 ? 0 : menu_focus > next ? next : menu_focus;
}

void list_picker_key(int code)
{
    int count = picker_choice ? picker_choice->count : 0;
    move_menu_focus(code, next_row);
    skip_empty_entries(code, count, picker_page, first_entry_row);
    if (menu_focus == cancel_row) {
        if (button_key_pressed(&cancel_button, code))
            open_menu_page(picker_return_page);
    } else if (menu_focus == prev_row || menu_focus == next_row) {
        button_widget* b = menu_focus == prev_row ? &prev_button : &next_button;
        if (!button_key_pressed(b, code))
            return;
        // The focus stays on the same button, so repeated presses keep turning pages until the
        // first or last one.
        picker_page = turned_list_page(picker_page, menu_focus == prev_row ? -1 : 1, count);
        fill_picker_entries();
    } else {
        int i = menu_focus - first_entry_row;
        if (!picker_entries[i].label || !button_key_pressed(&picker_entries[i], code))
            return;
        // The page is restored before the callback runs, so a page the callback opens itself stays
        // open. i was taken earlier because open_menu_page resets menu_focus.
        open_menu_page(picker_return_page);
        if (picker_callback)
            picker_callback(list_page_entries * picker_page + i);
    }
}

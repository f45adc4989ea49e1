// The Playback Race page: the demos found at start-up, played alone or raced against.
#include "platform/memory.h"
#include "presentation/menu_pages.h"
#include "presentation/menu_state.h"
#include "presentation/race_menus.h"
#include "presentation/widget_drawing.h"
#include "race/demo_files.h"
#include "race/net_client.h"
#include "race/race_restart.h"
#include "race/settings.h"
#include "race/track_discovery.h"
#include "race/widget_keys.h"
#include "resources/console.h"

#include <cstdlib>
#include <cstring>

// Lists the demos a page at a time and starts a race that plays the chosen one. fill_page sets the
// labels for the page kept in demo_page, the drawing shows them, and the key handler turns page
// and row back into an index into demo_files. Focus, hit rectangles and drawing share the row
// constants, so a new row must be added to all three.
int demo_page = 0;

namespace {

constexpr int back_row = 0;
constexpr int mode_row = 1;
constexpr int prev_row = 2;
constexpr int first_demo_row = 3;
// With 20 entries the demos take rows 3 to 22 and this is row 23.
constexpr int next_row = first_demo_row + list_page_entries;
constexpr int race_against = 1;
constexpr const char* default_demo = "@demos/default.zrdemo";

button_widget back_button = {"Back to Main Menu", {}};
button_widget prev_button = {"Prev Page", {}};
button_widget next_button = {"Next Page", {}};
button_widget demo_entries[list_page_entries];

const char* const* labels() { return static_cast<const char* const*>(demo_labels.items); }
const char* const* files() { return static_cast<const char* const*>(demo_files.items); }

// The gate of the first "Human" Gate choice, else the first gate.
int human_gate()
{
    for (int g = 0; g < gate_choice_count; g++)
        if (gate_choices[g].current == lineup_human)
            return g;
    return 0;
}

void play_demo(int j)
{
    const char* file = files()[j];
    size_t n = strlen(file);
    // Two bytes more than the name: the leading '@' and the terminator, which the memcpy of n + 1
    // bytes brings along.
    char* path = static_cast<char*>(xmalloc(n + 2));
    path[0] = '@';
    memcpy(path + 1, file, n + 1);
    // Plain playback leaves every gate 0 and records nothing; only racing against the demo puts a
    // human at a gate.
    int work[rider_slot_count] = {};
    int record = 0;
    if (playback_mode_choice.current == race_against) {
        work[human_gate()] = lineup_human;
        record = record_demo_choice.current;
        if (strcmp(path, default_demo) == 0) {
            console_print("Can't record and play from same file - recording disabled");
            record = 0;
        }
    }
    // Set before start_menu_race and cleared before the buffer is freed, so demo does not keep the
    // address of freed memory.
    demo.file_to_play = path;
    menu_screen = -1;
    leave_server();
    start_menu_race(work, 1, record, 0, 10, robot_skill_choice.current);
    demo.file_to_play = nullptr;
    free(path);
}

} // namespace

// Rows 0 to 23 fill 24 entries; the 25th stays null and ends the list for code that walks it.
widget_rect* playback_hits[next_row + 2] = {};

namespace {
// The constructor of the one static object fills the table during static initialisation. It stores
// only addresses, so the widgets need no contents yet.
struct playback_hits_filled {
    playback_hits_filled()
    {
        playback_hits[back_row] = &back_button.rect;
        playback_hits[mode_row] = &playback_mode_choice.rect;
        playback_hits[prev_row] = &prev_button.rect;
        for (int i = 0; i < list_page_entries; i++)
            playback_hits[first_demo_row + i] = &demo_entries[i].rect;
        playback_hits[next_row] = &next_button.rect;
    }
} playback_hits_fill;

void fill_page(int page)
{
    demo_page = page;
    for (int i = 0; i < list_page_entries; i++) {
        // Row 5 of page 2 is demo 45; with 43 demos its label becomes null, which marks the entry
        // as empty.
        int j = list_page_entries * page + i;
        demo_entries[i].label = j < demo_labels.count ? labels()[j] : nullptr;
    }
}
} // namespace

void fill_demo_entries() { fill_page(0); }

void draw_playback_menu()
{
    menu_pen origin = begin_titled_page("Playback Race"), pen = origin;
    move_pen_to(&pen, origin, 0, -2);
    draw_button_widget(&back_button, menu_focus == back_row, &pen, menu_button_width, 0.5f);
    move_pen_to(&pen, origin, 21.99333f, -2);
    draw_choice_widget(&playback_mode_choice, menu_focus == mode_row, &pen, 20.33333f, 0, 0.5f);
    move_pen_to(&pen, origin, list_x, -4);
    draw_button_widget(&prev_button, menu_focus == prev_row, &pen, list_width, 0.5f);
    draw_list_entries(demo_entries, first_demo_row, origin, &pen);
    move_pen_to(&pen, origin, list_x, list_entry_y(list_page_entries - 1) - 1.375f);
    draw_button_widget(&next_button, menu_focus == next_row, &pen, list_width, 0.5f);
    end_menu_projection();
}

void playback_menu_key(int code)
{
    move_menu_focus(code, next_row);
    // Must follow the focus move, so that the tests below see the corrected row.
    skip_empty_entries(code, demo_labels.count, demo_page, first_demo_row);
    if (menu_focus == back_row) {
        if (button_key_pressed(&back_button, code))
            open_menu_page(page_main);
    } else if (menu_focus == mode_row) {
        choice_key_pressed(&playback_mode_choice, code);
    } else if (menu_focus == prev_row || menu_focus == next_row) {
        button_widget* b = menu_focus == prev_row ? &prev_button : &next_button;
        if (!button_key_pressed(b, code))
            return;
        fill_page(turned_list_page(demo_page, menu_focus == prev_row ? -1 : 1, demo_labels.count));
    } else {
        // Focus 8 on page 1 gives i = 5 and so demo 25. The label test keeps an empty entry from
        // indexing past the demo list.
        int i = menu_focus - first_demo_row;
        if (demo_entries[i].label && button_key_pressed(&demo_entries[i], code))
            play_demo(list_page_entries * demo_page + i);
    }
}

// The Multiplayer page: Connect raises the client's connect request for the Server address,
// Disconnect leaves (at once when the client is not connected or already leaving), Request
// Restart asks a racing server for a new race; page up and page down walk the address history.
#include "presentation/multiplayer_menu.h"

#include "platform/gl_caps.h"
#include "platform/udp_socket.h"
#include "presentation/menu_pages.h"
#include "presentation/menu_state.h"
#include "presentation/page_layout.h"
#include "presentation/text_drawing.h"
#include "presentation/widget_drawing.h"
#include "race/net_client.h"
#include "race/settings.h"
#include "race/widget_keys.h"
#include "resources/console.h"
#include "resources/intern.h"
#include "terrain/tick_length.h"

#include <GL/gl.h>

#include <cstdio>
#include <cstring>

// Runs the Multiplayer page: keys go to the focused row, whose action changes the shared
// net_client, the Server text or the open page, and drawing reads that same state back every time.
// Connecting only stores the server address and closes the menu; no socket is opened here. The
// address history holds the newest entry first, and history_index remembers how far back the page
// keys have walked. The rider table is rebuilt from remote_rider_tables at each draw.
int history_index = -1;

namespace {

constexpr float row_pitch = 1 + 3 * frame_thickness;

button_widget multiplayer_title = {"Multiplayer", {}};
button_widget multiplayer_back = {"Back to Main Menu", {}};
button_widget connect_button = {"Connect", {}};
button_widget restart_button = {"Request Restart", {}};

// An open socket is enough, so this also holds while the client is still contacting a server or
// already leaving one; racing_online is the stricter test.
bool connected() { return net_client.socket >= 0; }

bool racing_online() { return connected() && net_client.client_state == client_racing; }

bool is_key(int code, int key) { return code == menu_keys[key]; }

void close_menu()
{
    menu_focus = 0;
    menu_screen = -1;
}

void show_history_entry(int index)
{
    history_index = index;
    set_text_field(&server_name_field, server_name_history[index]);
}

// "page up": one entry older, past an entry equal to the text shown; an empty entry ends it.
void older_history_entry()
{
    // At the oldest slot the index stays put and that entry is shown again. With history "a", "b",
    // "" and "a" in the field, the first press skips entry 0 and shows "b"; the second meets the
    // empty entry, keeps index 1 and leaves the text alone.
    int index = history_index + 1 < server_history_count ? history_index + 1 : history_index;
    if (index == 0 && strcmp(server_name_history[0], server_name_field.buffer) == 0)
        index = 1;
    if (server_name_history[index][0] == 0) {
        history_index = index - 1;
        return;
    }
    show_history_entry(index);
}

void newer_history_entry()
{
    // Stepping past the newest entry only forgets the position: the text stays as it is, and the
    // next page up starts from entry 0 again.
    if (history_index == 0)
        history_index = -1;
    else if (history_index > 0)
        show_history_entry(history_index - 1);
}

void press_connect()
{
    if (connected()) {
        // A client that is leaving already (perhaps from a server that is gone) closes now.
        if (net_client.client_state != client_contacting &&
            net_client.client_state != client_leaving) {
            // Only the state changes here. The socket stays open and the page stays up, so a
            // second press while still leaving falls through to the immediate close below.
            net_client.client_state = client_leaving;
            return;
        }
        console_print("Disconnected\n");
        // The socket is closed before the reset, while net_client still holds its handle.
        close_socket(net_client.socket);
        reset_net_client();
        return;
    }
    // The name enters the history before the menu closes. An empty field leaves both the history
    // and the previous server_address untouched, yet the menu still closes.
    remember_server_name();
    if (server_name_field.buffer[0])
        net_client.server_address = intern_name(server_name_field.buffer);
    close_menu();
}

void press_restart()
{
    // The menu closes whether or not a request was sent.
    request_server_restart(); // sends only while racing
    close_menu();
}

void draw_rider_table()
{
    static multiplayer_rider_line riders[rider_slot_count];
    int count = list_multiplayer_riders(riders);
    // Not even the header while no online race runs.
    if (!racing_online() || !have_gl_context())
        return;
    // The table moves the GL matrix directly and not the page's pen, so the push and pop restore
    // the page's transform for whatever is drawn next.
    glPushMatrix();
    glTranslatef(1.333333f, -10, 0);
    draw_filled_rect(0, 0, 0, 0.25f, 0.5f, 0, 39.5f, 1);
    const char* headings[5] = {"Slot", "Ping", "No.", "Bike", "Name"};
    // Column c spans columns[c] to columns[c + 1], hence one more edge than headings. The slot
    // heading, for example, is centred between 0.5 and 4.
    const float columns[6] = {0.5f, 4, 8, 12, 20, 39.5f};
    for (int c = 0; c < 5; c++)
        draw_text_centred(1, 1, 1, 1, columns[c], columns[c + 1], headings[c]);
    for (int i = 0; i < count; i++) {
        // The step down accumulates from row to row, putting rider i at i + 1 rows below the
        // headings.
        glTranslatef(0, -1, 0);
        if (i % 2)
            draw_filled_rect(1, 1, 1, 0.25f, 0.5f, 0, 39.5f, 1);
        char slot[16], ping[16];
        snprintf(slot, sizeof slot, "%d", riders[i].slot);
        snprintf(ping, sizeof ping, "%d", riders[i].ping_ms);
        const char* cells[4] = {slot, ping, riders[i].number, riders[i].bike};
        for (int c = 0; c < 4; c++)
            draw_text_centred(1, 1, 1, 1, columns[c], columns[c + 1], cells[c]);
        // Names are drawn from the column's left edge instead of centred. The inner push keeps
        // that sideways shift out of the next row.
        glPushMatrix();
        glTranslatef(columns[4], 0, 0);
        draw_text_rgba(1, 1, 1, 1, riders[i].name);
        glPopMatrix();
    }
    glPopMatrix();
}

} // namespace

// The order must match the focus numbers used in multiplayer_menu_key and draw_multiplayer_menu;
// the null pointer ends the list.
widget_rect* const multiplayer_hits[] = {&multiplayer_back.rect, &connect_button.rect,
    &restart_button.rect, &server_name_field.rect, nullptr};

void remember_server_name()
{
    const char* text = server_name_field.buffer;
    if (text[0] && strcmp(text, server_name_history[0]) != 0) {
        // Shifts every entry one place older, dropping the last, to free slot 0; the ranges
        // overlap, so memmove is needed. Only the newest entry is compared, so an older duplicate
        // stays: "a", "b" with "b" entered becomes "b", "a", "b".
        memmove(server_name_history[1], server_name_history[0],
            sizeof server_name_history[0] * (server_history_count - 1));
        snprintf(server_name_history[0], sizeof server_name_history[0], "%s", text);
        history_index = -1;
    }
}

int list_multiplayer_riders(multiplayer_rider_line out[rider_slot_count])
{
    if (!racing_online())
        return 0;
    int count = 0;
    for (int s = 0; s < rider_slot_count; s++) {
        const remote_rider_row& row = remote_rider_tables[s];
        if (row.start_kind != start_kind_own && row.start_kind != start_kind_remote)
            continue;
        // The ping is counted in ticks, and the product is truncated to whole milliseconds: 8
        // ticks of 0.01 s would give 80. The texts are the table row's own, not copies, and a null
        // bike or name becomes an empty string.
        out[count++] = {s, int(double(row.ping) * tick_length * 1000), row.number,
            row.bike ? row.bike : "", row.name ? row.name : ""};
    }
    return count;
}

void multiplayer_menu_key(int code)
{
    // The focus moves first, so the switch hands the key to the row that has the focus afterwards.
    move_menu_focus(code, multiplayer_last_row);
    switch (menu_focus) {
    case 0:
        if (button_key_pressed(&multiplayer_back, code))
            open_menu_page(page_main);
        break;
    case 1:
        if (button_key_pressed(&connect_button, code))
            press_connect();
        break;
    case 2:
        if (button_key_pressed(&restart_button, code))
            press_restart();
        break;
    default:
        if (is_key(code, menu_page_up) || is_key(code, menu_page_down)) {
            if (is_key(code, menu_page_up))
                older_history_entry();
            else
                newer_history_entry();
            int length = int(strlen(server_name_field.buffer));
            // A history entry can be shorter than the text it replaced, so the cursor is pulled
            // back to the new end before any further editing.
            if (server_name_field.cursor > length)
                server_name_field.cursor = length;
        } else {
            text_field_key_pressed(&server_name_field, code);
        }
    }
}

void draw_multiplayer_menu()
{
    page_pen p = begin_titled_page(&multiplayer_title);
    connect_button.label = connected() ? "Disconnect" : "Connect";
    button_widget* buttons[3] = {&multiplayer_back, &connect_button, &restart_button};
    for (int i = 0; i < 3; i++) {
        move_page_pen(&p, 0, -2 - row_pitch * float(i));
        draw_button_widget(buttons[i], menu_focus == i, &p.pen, menu_button_width, 0.5f);
    }
    move_page_pen(&p, 5.333333f, -7.625f);
    draw_text_field_widget(&server_name_field, menu_focus == 3, &p.pen, 32, 0.5f, 0.1875f);
    // Offsets count from the page's origin, not from the last widget, so 0, 0 brings the matrix
    // back there before the table applies its own shift.
    move_page_pen(&p, 0, 0);
    draw_rider_table();
    end_menu_projection();
}

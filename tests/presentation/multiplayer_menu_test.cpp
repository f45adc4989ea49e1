// The Multiplayer page against the tests' race server: the address history, Connect and
// Disconnect (also from a server that has gone), Request Restart, and the riders' table.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "presentation/menu_pages.h"
#include "presentation/menu_state.h"
#include "presentation/multiplayer_menu.h"
#include "race/net_client.h"
#include "race/net_wire.h"
#include "race/settings.h"
#include "race/widget_keys.h"
#include "resources/game_clock.h"
#include "support/net_fixture.h"

namespace {

// SetUp binds these codes to the menu actions, so the tests do not depend on whatever keys were
// set before.
constexpr int down = 4096 + 80, enter = 4096 + 28;
constexpr int page_up = 4096 + 256 + 73, page_down = 4096 + 256 + 81;

class multiplayer_menu_test : public net_client_test {
  protected:
    // The history and its position are globals that outlive a test, so both are emptied here. An
    // index of -1 means that the walk has not picked an entry.
    void SetUp() override
    {
        net_client_test::SetUp();
        menu_keys[menu_down] = down;
        menu_keys[menu_enter] = enter;
        menu_keys[menu_page_up] = page_up;
        menu_keys[menu_page_down] = page_down;
        menu_page_changed = 0;
        for (auto& entry : server_name_history)
            entry[0] = 0;
        history_index = -1;
    }
    // Opening the page puts the selection on row 0, so the number of Down presses equals the row:
    // 1 is Connect or Disconnect, 2 is Request Restart and 3 is the address field.
    void on_row(int row)
    {
        open_menu_page(page_multiplayer);
        for (int i = 0; i < row; i++)
            menu_key_event(down);
    }
    void connect_to(const std::string& address)
    {
        set_text_field(&server_name_field, address.c_str());
        on_row(1);
        menu_key_event(enter);
    }
    std::string server_text() { return server_name_field.buffer; }
};

// New addresses enter at index 0 and push the others back. Seventeen different ones go through
// sixteen entries, so the first drops off the end, and repeating the newest adds nothing.
TEST_F(multiplayer_menu_test, the_history_keeps_one_entry_per_address_and_sixteen_at_most)
{
    connect_to("a:1");
    connect_to("a:1");
    EXPECT_STREQ(server_name_history[0], "a:1");
    EXPECT_STREQ(server_name_history[1], "");
    for (int i = 2; i <= 17; i++)
        connect_to("a:" + std::to_string(i));
    EXPECT_STREQ(server_name_history[0], "a:17");
    EXPECT_STREQ(server_name_history[15], "a:2"); // a:1 was the 17th back
    EXPECT_EQ(menu_screen, -1);
    // Connecting leaves an address in the global client, which would carry over into later tests.
    reset_net_client();
}

// Connect puts the walk back to the newest entry only when it added one.
TEST_F(multiplayer_menu_test, connect_keeps_the_history_position_when_nothing_is_added)
{
    strcpy(server_name_history[0], "b:2");
    strcpy(server_name_history[1], "a:1");
    // Only the first text counts as an addition: a:1 is in the history but is not its newest
    // entry. The newest entry itself and an empty text both leave the index at 1.
    const struct {
        const char* text;
        int index_before;
        int index_after;
    } cases[] = {{"a:1", 1, -1}, {"b:2", 1, 1}, {"", 1, 1}};
    for (const auto& c : cases) {
        history_index = c.index_before;
        connect_to(c.text);
        EXPECT_EQ(history_index, c.index_after) << c.text;
        // Connect has set the address and may have changed the entries, so both are put back for
        // the next case.
        net_client.server_address = nullptr;
        strcpy(server_name_history[0], "b:2");
        strcpy(server_name_history[1], "a:1");
    }
}

TEST_F(multiplayer_menu_test, page_up_and_down_walk_the_history)
{
    const char* entries[3] = {"c:3", "b:2", "a:1"};
    for (int i = 0; i < 3; i++)
        strcpy(server_name_history[i], entries[i]);
    set_text_field(&server_name_field, "c:3");
    // The cursor starts at the end of the three characters.
    server_name_field.cursor = 3;
    on_row(3);
    struct Step {
        int key;
        const char* shown;
        int index;
    };
    // Page Up goes towards older entries and stops at the last one filled, index 2. Page Down
    // comes back to 0 and then to -1, where the text stays as it was.
    const Step steps[] = {{page_up, "b:2", 1}, // entry 0 equals the text: skipped
        {page_up, "a:1", 2}, {page_up, "a:1", 2}, {page_down, "b:2", 1}, {page_down, "c:3", 0},
        {page_down, "c:3", -1}, {page_down, "c:3", -1}};
    for (const Step& s : steps) {
        menu_key_event(s.key);
        EXPECT_EQ(server_text(), s.shown);
        EXPECT_EQ(history_index, s.index);
        EXPECT_LE(server_name_field.cursor, int(strlen(server_name_field.buffer)));
    }
    // The typed letter lands at the end, which shows that the field is still editable with a valid
    // cursor after its text was replaced.
    menu_key_event('x');
    EXPECT_EQ(server_text(), "c:3x");
}

TEST_F(multiplayer_menu_test, connect_reaches_the_server_and_disconnect_leaves_it)
{
    start_server();
    std::string address = net_client.server_address;
    // Starting the server already fills in the client's address. It is cleared so that only the
    // menu's Connect can put it back.
    net_client.server_address = nullptr;
    connect_to(address);
    EXPECT_EQ(menu_screen, -1);
    EXPECT_EQ(std::string(net_client.server_address), address);
    ASSERT_TRUE(run_until_state(client_racing));
    EXPECT_FALSE(sent_by_client(net_contact).empty());

    // Disconnect: the client leaves in its next steps and the server says goodbye.
    on_row(1);
    menu_key_event(enter);
    EXPECT_EQ(net_client.client_state, client_leaving);
    EXPECT_EQ(menu_screen, page_multiplayer);
    run(2 * 128);
    EXPECT_EQ(net_client.socket, -1);
}

TEST_F(multiplayer_menu_test, disconnect_from_a_vanished_server_closes_at_once)
{
    test_server_options options;
    options.answer_leave = false; // as if the server were gone
    start_server(options);
    ASSERT_TRUE(run_until_state(client_racing));
    on_row(1);
    menu_key_event(enter);
    EXPECT_EQ(net_client.client_state, client_leaving);
    run(3 * 128);
    // The socket must still be open here, or the check after the second Enter would not show that
    // the key press closed it.
    ASSERT_GE(net_client.socket, 0); // still asking to leave
    new_console_lines();
    // Disconnect leaves the menu open on the same row, so a second Enter repeats it. In the
    // leaving state that closes the socket without waiting for an answer.
    menu_key_event(enter);
    EXPECT_EQ(net_client.socket, -1);
    EXPECT_EQ(net_client.server_address, nullptr);
    EXPECT_TRUE(posted("Disconnected\n"));
}

TEST_F(multiplayer_menu_test, request_restart_sends_13_bytes_only_while_racing)
{
    on_row(2);
    menu_key_event(enter); // no socket: the menu only closes
    EXPECT_EQ(menu_screen, -1);
    start_server();
    ASSERT_TRUE(run_until_state(client_racing));
    // Messages from joining are dropped so that they cannot be taken for the request.
    server->received.clear();
    on_row(2);
    menu_key_event(enter);
    EXPECT_EQ(menu_screen, -1);
    EXPECT_TRUE(posted("Requesting restart\n"));
    // The server has to step once to take in what the menu just sent.
    server->step(game_clock);
    auto requests = sent_by_client(net_restart_request);
    ASSERT_EQ(requests.size(), 1u);
    // One leading byte and three four-byte fields make 13: the slot at offset 1, the connection id
    // at 5 and, at 9, the value 1 with its low byte first.
    ASSERT_EQ(requests[0].size(), 13u);
    EXPECT_EQ(field_u32(requests[0], 1), net_client.client_slot);
    EXPECT_EQ(field_u32(requests[0], 5), net_client.connection_id);
    EXPECT_EQ(requests[0][9], 1);
    EXPECT_EQ(requests[0][10] | requests[0][11] | requests[0][12], 0);
}

TEST_F(multiplayer_menu_test, the_rider_table_lists_human_and_remote_starts_with_ping_in_ms)
{
    multiplayer_rider_line lines[rider_slot_count];
    EXPECT_EQ(list_multiplayer_riders(lines), 0); // not racing
    start_server();
    ASSERT_TRUE(run_until_state(client_racing));
    // Every row is emptied first, including those filled by joining, so that only the rows set
    // below can be listed.
    for (remote_rider_row& row : remote_rider_tables)
        row.start_kind = start_kind_empty;
    remote_rider_tables[3].start_kind = start_kind_own;
    // Pings are kept in ticks of 1/128 s: 64 * 1000 / 128 = 500.
    remote_rider_tables[3].ping = 64; // ticks: 500 ms
    remote_rider_tables[7].start_kind = start_kind_remote;
    remote_rider_tables[7].ping = 13;
    // This start kind is neither of the two that are listed, so slot 9 must be left out.
    remote_rider_tables[9].start_kind = 2;
    int count = list_multiplayer_riders(lines);
    ASSERT_EQ(count, 2);
    EXPECT_EQ(lines[0].slot, 3);
    EXPECT_EQ(lines[0].ping_ms, 500);
    EXPECT_EQ(lines[1].slot, 7);
    EXPECT_EQ(lines[1].ping_ms, 101); // 13 / 128 s, truncated
}

} // namespace

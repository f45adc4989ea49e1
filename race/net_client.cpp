// The client's per-tick step in its fixed order: connecting, taking datagrams, the upload, the
// reliable queue's resend, then the state's handshake or, while racing, gate reports and states.
// Also leaving the server and the connection's start values.
#include "race/net_client.h"

#include "bike/packed_rider_state.h"
#include "bike/race_clock.h"
#include "platform/clock.h"
#include "platform/memory.h"
#include "race/net_receive.h"
#include "race/race_order.h"
#include "race/rider_info.h"
#include "race/state_history.h"
#include "resources/console.h"
#include "resources/game_clock.h"
#include "resources/little_endian.h"
#include "resources/stream.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

net_client_state net_client = {-1, no_slot, no_slot};
remote_rider_row remote_rider_tables[rider_slot_count] = {};
int shape_files_ok = 1;

namespace {

constexpr double handshake_interval = 1.0; // s between handshake datagrams
constexpr double resend_interval = 0.5;    // s before an unacknowledged message goes again
constexpr double upload_interval = 0.25;   // s between upload parts
constexpr int state_interval = 4;          // ticks between own state datagrams
constexpr int64_t silence_limit = 10000;   // ms without a datagram before the server counts as gone
constexpr int64_t contact_report_after = 10000; // ms of contacting before the player is told
const char upload_part_prefix[] = "sendpart -";

// A handshake datagram goes again every second; its line is posted once, when the state (or
// the acknowledged rider) is new, so a reason posted before it stays in view.
void post_handshake_line(const char* line)
{
    if (strcmp(line, net_client.handshake_line) == 0)
        return;
    snprintf(net_client.handshake_line, sizeof net_client.handshake_line, "%s", line);
    console_print(line);
}

// "a.b.c.d:port" of the server's address, from its bytes in network order.
void describe_server(char* text, int size)
{
    unsigned char host[4], port[2];
    memcpy(host, &net_client.server.host, 4);
    memcpy(port, &net_client.server.port, 2);
    snprintf(text, size_t(size), "%u.%u.%u.%u:%u", host[0], host[1], host[2], host[3],
        port[0] * 256u + port[1]);
}

// Contacting goes on once a second; after 10 s of it the player is told once why nothing
// happens.
void report_long_contact()
{
    if (net_client.client_state != client_contacting || net_client.contact_told ||
        millisecond_clock() - net_client.contact_start < contact_report_after)
        return;
    net_client.contact_told = 1;
    if (net_client.full_told) {
        console_print("Server is full, still trying");
        return;
    }
    char address[32], line[64];
    describe_server(address, sizeof address);
    snprintf(line, sizeof line, "No answer from %s", address);
    console_print(line);
}

// Kind, client slot and connection id: the head of every client datagram.
void put_client_header(unsigned char* d, int kind)
{
    d[0] = uint8_t(kind);
    store_u32_le(d + 1, uint32_t(net_client.client_slot));
    store_u32_le(d + 5, net_client.connection_id);
}

void send_contact()
{
    unsigned char d[contact_size] = {};
    d[0] = net_contact;
    d[1] = net_client.password ? 1 : 0;
    store_u32_le(d + 9, 1);
    if (send_to_server(d, sizeof d))
        post_handshake_line("Contacting server\n");
}

void send_client_info()
{
    unsigned char d[client_info_header_size + max_rider_info + 1] = {};
    put_client_header(d, net_client_info);
    password_proof(net_client.password, net_client.connection_id, d + client_info_proof_at);
    int n =
        format_rider_info(reinterpret_cast<char*>(d + client_info_header_size), max_rider_info + 1);
    if (send_to_server(d, client_info_header_size + n))
        post_handshake_line("Sending client info\n");
    net_client.rider_info_changed = 0;
}

// Kinds 5, 9 and 14: the header and the race id.
int send_race_datagram(int kind)
{
    unsigned char d[race_datagram_size];
    put_client_header(d, kind);
    store_u32_le(d + race_id_at, net_client.race_id);
    return send_to_server(d, sizeof d);
}

void send_riders_ack()
{
    unsigned char d[riders_ack_size];
    put_client_header(d, net_riders_ack);
    store_u32_le(d + race_id_at, net_client.race_id);
    store_u32_le(d + 13, uint32_t(net_client.last_rider_slot));
    if (send_to_server(d, sizeof d)) {
        char line[64];
        snprintf(line, sizeof line, "Sending bike acknowledgment %d\n", net_client.last_rider_slot);
        post_handshake_line(line);
    }
}

void send_leave()
{
    unsigned char d[client_header_size];
    put_client_header(d, net_leave);
    if (send_to_server(d, sizeof d))
        post_handshake_line("Disconnecting\n");
}

// Resolves the address and opens the socket; a failure clears the address so the client does
// not retry by itself.
void connect_to_server()
{
    const char* failure = nullptr;
    if (!shape_files_ok)
        failure = "Fixed file mismatch\n";
    else if (!resolve_address(&net_client.server, net_client.server_address, default_server_port))
        failure = "Can't resolve address\n";
    else if ((net_client.socket = open_udp_socket()) < 0)
        failure = "Can't create socket\n";
    if (failure) {
        console_print(failure);
        net_client.server_address = nullptr;
        return;
    }
    net_client.client_state = client_contacting;
    net_client.last_handshake_send = game_clock;
    net_client.contact_start = millisecond_clock();
    send_contact();
}

void send_upload_part()
{
    if (!net_client.upload_allowed || !net_client.upload || game_clock < net_client.next_part_time)
        return;
    net_client.next_part_time = game_clock + upload_interval;
    unsigned char part[sizeof upload_part_prefix - 1 + upload_part_size];
    memcpy(part, upload_part_prefix, sizeof upload_part_prefix - 1);
    int n = stream_read(net_client.upload, part + sizeof upload_part_prefix - 1, upload_part_size);
    if (n > 0)
        queue_reliable_message(reliable_command, part, int(sizeof upload_part_prefix - 1) + n);
    if (n < upload_part_size) {
        stream_close(net_client.upload);
        net_client.upload = nullptr;
        queue_reliable_message(
            reliable_command, net_client.upload_name, int(strlen(net_client.upload_name)));
    }
}

// Only the head is in flight; it goes again every 0.5 s until acknowledged.
void resend_queue_head()
{
    reliable_message* head = net_client.send_queue;
    if (!head || !(head->next_send < game_clock))
        return;
    head->next_send = game_clock + resend_interval;
    send_to_server(head->datagram, head->length);
}

void send_handshake()
{
    if (game_clock - net_client.last_handshake_send < handshake_interval)
        return;
    net_client.last_handshake_send = game_clock;
    switch (net_client.client_state) {
    case client_contacting:
        send_contact();
        break;
    case client_sending_info:
        send_client_info();
        break;
    case client_track_acknowledged:
        if (send_race_datagram(net_track_ack))
            post_handshake_line("Sending track acknowledgment\n");
        break;
    case client_riders_acknowledged:
        send_riders_ack();
        break;
    case client_waiting_for_clock:
        send_race_datagram(net_waiting);
        break;
    case client_restarting:
        if (send_race_datagram(net_restart))
            post_handshake_line("Sending restart\n");
        break;
    case client_leaving:
        send_leave();
        break;
    }
}

void send_own_state(rider_state* own)
{
    unsigned char d[state_datagram_size];
    put_client_header(d, net_states);
    store_u32_le(d + race_id_at, net_client.race_id);
    store_u32_le(d + state_server_tick_at, uint32_t(net_client.last_server_tick));
    store_u32_le(d + state_client_tick_at, uint32_t(race_tick));
    packed_rider_state packed;
    pack_rider_state(own, &packed);
    memcpy(d + state_packed_at, packed.bytes, packed_state_size);
    send_to_server(d, sizeof d);
}

void report_gates(rider_state* own)
{
    int passed = gates_passed(own);
    if (passed == net_client.last_gate_count)
        return;
    net_client.last_gate_count = passed;
    unsigned char payload[12];
    store_u32_le(payload, net_client.race_id);
    store_u32_le(payload + 4, uint32_t(passed - 1));
    store_u32_le(payload + 8, uint32_t(gate_time(own, (long long)passed - 1)));
    queue_reliable_message(reliable_gate_times, payload, sizeof payload);
}

void race_step()
{
    net_client.last_handshake_send = game_clock;
    int slot = net_client.client_slot;
    rider_state* own = slot < rider_slot_count ? rider_slots[slot] : nullptr;
    if (own && net_client.racing_slot != no_slot) {
        report_gates(own);
        if (race_tick % state_interval == 0)
            send_own_state(own);
    }
    if (net_client.rider_info_changed && !net_client.rider_info_held) {
        char info[max_rider_info + 1];
        int n = format_rider_info(info, sizeof info);
        queue_reliable_message(reliable_rider_info, info, n);
        net_client.rider_info_changed = 0;
    }
}

void free_send_queue()
{
    while (reliable_message* m = net_client.send_queue) {
        net_client.send_queue = m->next;
        free(m);
    }
}

} // namespace

int send_to_server(const unsigned char* datagram, int length)
{
    if (socket_send_to(net_client.socket, datagram, length, &net_client.server) >= 0)
        return 1;
    if (socket_error_text) {
        char line[128];
        snprintf(line, sizeof line, "sendto error (%.100s)", socket_error_text);
        console_print(line);
    }
    return 0;
}

void net_client_tick()
{
    if (!net_client.server_address)
        return;
    if (net_client.socket < 0) {
        connect_to_server();
        if (net_client.socket < 0)
            return;
    }
    if (net_client.server_tick_estimate > 0)
        net_client.server_tick_estimate++;
    net_receive();
    if (net_client.socket < 0)
        return; // the server said bye
    // Wall time: a silent server slows the game's clock down to half speed.
    if (net_client.last_heard >= 0 && millisecond_clock() - net_client.last_heard > silence_limit) {
        // Leaving, the silence is a bye that never came, not a loss.
        if (net_client.client_state != client_leaving)
            console_print("Connection to server lost");
        disconnect_from_server();
        return;
    }
    report_long_contact();
    send_upload_part();
    resend_queue_head();
    if (net_client.client_state == client_racing)
        race_step();
    else
        send_handshake();
}

void disconnect_from_server()
{
    console_print("Disconnected\n");
    close_socket(net_client.socket);
    reset_net_client();
}

void queue_reliable_message(int type, const void* payload, int length)
{
    if (net_client.socket < 0) {
        console_print("Not connected to server");
        return;
    }
    if (length > max_reliable_payload)
        length = max_reliable_payload;
    if (length < 0)
        length = 0;
    reliable_message* m = static_cast<reliable_message*>(xmalloc(sizeof(reliable_message)));
    m->next_send = 0;
    m->next = nullptr;
    m->sequence = net_client.send_sequence++;
    m->length = reliable_header_size + length;
    put_client_header(m->datagram, net_reliable);
    store_u32_le(m->datagram + 9, m->sequence);
    m->datagram[reliable_type_at] = uint8_t(type);
    memcpy(m->datagram + reliable_header_size, payload, size_t(length));
    reliable_message** end = &net_client.send_queue;
    while (*end)
        end = &(*end)->next;
    *end = m;
}

void leave_server()
{
    if (net_client.socket >= 0) {
        send_leave();
        close_socket(net_client.socket);
    }
    reset_net_client();
}

void request_server_restart()
{
    if (net_client.socket < 0 || net_client.client_state != client_racing)
        return;
    unsigned char d[race_datagram_size] = {};
    put_client_header(d, net_restart_request);
    d[9] = 1;
    if (send_to_server(d, sizeof d))
        console_print("Requesting restart\n");
}

void forget_remote_riders()
{
    for (remote_rider_row& row : remote_rider_tables)
        row = {};
    net_client.racing_slot = no_slot;
    net_client.last_rider_slot = no_slot;
    net_client.server_tick_estimate = 0;
    net_client.last_server_tick = 0;
    net_client.last_gate_count = 0;
    clear_state_history();
}

void reset_net_client()
{
    free_send_queue();
    if (net_client.upload)
        stream_close(net_client.upload);
    net_client_state start = {-1, no_slot, no_slot};
    // What the command line set outlives a connection.
    start.password = net_client.password;
    start.fake_lag = net_client.fake_lag;
    start.fake_loss = net_client.fake_loss;
    net_client = start;
    clear_net_receive();
}

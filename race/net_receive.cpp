// Every waiting datagram, through the lag ring when lag or loss is simulated, handled by its
// kind. A datagram from another sender, shorter than its kind's fixed part or not allowed in
// the client's state is dropped; numbers that would index past a table or turn negative are
// refused or clamped before use.
#include "race/net_receive.h"

#include "bike/race_clock.h"
#include "platform/clock.h"
#include "platform/log.h"
#include "race/net_client.h"
#include "race/net_reliable.h"
#include "race/race_restart.h"
#include "race/rider_info.h"
#include "race/settings.h"
#include "race/state_history.h"
#include "resources/console.h"
#include "resources/game_clock.h"
#include "resources/little_endian.h"
#include "terrain/tick_length.h"
#include "terrain/track_loader.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

// Drains the client's socket once per net_client_tick and turns each server datagram into changes
// of net_client, the remote rider rows and the state history. net_receive reads directly or
// through the ring, handle_datagram checks kind, length, state and race, and the take_ functions
// store the fields. They also walk client_state forward: welcome, track, riders, start, clock,
// racing. Zeroing last_handshake_send makes the next handshake due at once instead of up to a
// second later, since the tick sends after it receives.
short_random packet_loss_random = {1};

namespace {

constexpr uint32_t max_laps = 1000000; // (laps + 1) / 2 must not overflow
constexpr int max_ping = 65535;        // ticks

struct lagged_datagram {
    double arrival; // game_clock when taken in
    int length;
    socket_address from;
    unsigned char bytes[max_datagram];
};

// Oldest first from lag_first, as a circle.
lagged_datagram lag_ring[lag_ring_size];
// The next free entry is (lag_first + lag_count) % lag_ring_size, so only these two numbers say
// which entries hold a datagram.
int lag_first = 0;
int lag_count = 0;

// Shortest datagram of each server kind that is read: its fixed fields.
int fixed_length(int kind)
{
    // The lengths guard the fixed-offset loads in the take_ functions. A track needs 37 bytes: the
    // kind, four 32-bit numbers up to byte 17, then the hash, with the name from 37 on. Kinds
    // without a case need only their kind byte.
    switch (kind) {
    case net_welcome:
    case net_clock:
        return 13;
    case net_track:
        return 37;
    case net_rider:
    case net_start:
        return 9;
    case net_states:
        return states_header_size;
    case net_restart:
    case net_ack:
        return 5;
    case net_reliable:
        return server_reliable_header_size;
    default:
        return 1;
    }
}

bool from_server(const socket_address& a)
{
    return a.family == net_client.server.family && a.port == net_client.server.port &&
        a.host == net_client.server.host;
}

void post_socket_error()
{
    if (socket_error_text)
        console_print(socket_error_text);
}

// A server may send them by the hundred a second: the player reads of them once a connection,
// the log takes the rest.
void report_too_long_datagram()
{
    const char* line = "Datagram too long from the server";
    if (net_client.too_long_told) {
        log_printf("%s\n", line);
        return;
    }
    net_client.too_long_told = 1;
    console_print(line);
}

// One datagram from the socket, or -1 when none is waiting. One too long for the buffer is
// dropped and the next one read; the server's is reported.
int read_socket(unsigned char* buffer, socket_address* from)
{
    for (;;) {
        int n = socket_receive_from(net_client.socket, buffer, max_datagram, from);
        if (n >= 0)
            return n;
        // A null error text ends the read quietly. Any other error is posted and ends it too; only
        // an oversized datagram goes round again, so it cannot hide those queued behind it.
        if (!socket_error_text || strcmp(socket_error_text, "WSAEMSGSIZE") != 0) {
            post_socket_error();
            return -1;
        }
        if (from_server(*from))
            report_too_long_datagram();
    }
}

// Takes every waiting datagram into the ring, less the simulated loss, then hands on the oldest
// once the simulated lag has passed.
int read_lagged(unsigned char* buffer, socket_address* from)
{
    // Below the threshold is dropped, so 100 percent drops every draw.
    int threshold = net_client.fake_loss * short_random_range / 100;
    // A full ring stops the reading, and what is left stays in the socket until an entry has been
    // handed on.
    while (lag_count < lag_ring_size) {
        lagged_datagram& slot = lag_ring[(lag_first + lag_count) % lag_ring_size];
        int n = read_socket(slot.bytes, &slot.from);
        if (n < 0)
            break;
        // A lost datagram leaves lag_count alone, so the next read overwrites the same entry. With
        // fake_loss 25 the threshold is a quarter of the draw's range.
        if (next_short_random(&packet_loss_random) < threshold)
            continue;
        slot.arrival = game_clock;
        slot.length = n;
        lag_count++;
    }
    if (lag_count == 0)
        return -1;
    lagged_datagram& oldest = lag_ring[lag_first];
    // Arrivals are in order, so testing the oldest is enough. With a lag of 0.1 s a datagram taken
    // in at 2.0 leaves once game_clock is past 2.1. The comparison is strict, so with loss alone a
    // datagram still waits until the clock has moved on.
    if (!(oldest.arrival + double(net_client.fake_lag) < game_clock))
        return -1;
    memcpy(buffer, oldest.bytes, size_t(oldest.length));
    *from = oldest.from;
    lag_first = (lag_first + 1) % lag_ring_size;
    lag_count--;
    return oldest.length;
}

// Clamping happens while the number is unsigned: 0xFFFFFFFF becomes the limit, where a cast to int
// first would have made it -1.
uint32_t clamped(uint32_t v, uint32_t limit) { return v > limit ? limit : v; }

// A text field of the datagram from offset at to its end, cut at a NUL.
void datagram_text(const unsigned char* d, int length, int at, char* text)
{
    int n = 0;
    // The length is tested before the byte is read, as the text need not end in a NUL. The
    // caller's buffer must hold the rest of the datagram plus the NUL, hence the max_datagram + 1
    // arrays.
    while (at + n < length && d[at + n])
        n++;
    memcpy(text, d + at, size_t(n));
    text[n] = 0;
}

bool slot_known() { return net_client.client_slot != no_slot; }

bool in_state(int a, int b) { return net_client.client_state == a || net_client.client_state == b; }

void leave_with(const char* text)
{
    if (text)
        console_print(text);
    // The connection is not closed here. The leave datagram repeats each second until the server's
    // bye arrives or the silence limit in net_client_tick runs out.
    net_client.client_state = client_leaving;
    net_client.last_handshake_send = 0;
}

void take_welcome(const unsigned char* d)
{
    uint32_t slot = load_u32_le(d + 1);
    if (slot >= uint32_t(rider_slot_count))
        return; // not a slot: keep contacting
    // Slot and connection id are stored before the version check because the leave datagram sent
    // on a mismatch carries both in its header.
    net_client.client_slot = int(slot);
    net_client.connection_id = load_u32_le(d + 5);
    net_client.last_handshake_send = 0;
    if (load_u32_le(d + 9) == uint32_t(protocol_version))
        net_client.client_state = client_sending_info;
    else
        leave_with("Server version does not match client version\n");
}

// Hands back the track list's own string, not the caller's: take_track keeps the pointer in
// server_track, while the name it searched with is a local array.
const char* installed_track(const char* name)
{
    for (int i = 0; i < track_list.count; i++)
        if (strcmp(track_list.folders[i], name) == 0)
            return track_list.folders[i];
    return nullptr;
}

void take_track(const unsigned char* d, int length)
{
    uint32_t id = load_u32_le(d + 1);
    // With no race yet, whichever id comes is adopted. After a restart race_id already holds the
    // new race, so a late track datagram of the old one is dropped.
    if (net_client.race_id != 0 && id != net_client.race_id)
        return;
    net_client.race_id = id;
    net_client.race_ticks = int(clamped(load_u32_le(d + 5), max_wire_tick));
    net_client.laps = int(clamped(load_u32_le(d + 9), max_laps));
    net_client.server_start_tick = int(clamped(load_u32_le(d + 13), max_wire_tick));
    memcpy(net_client.server_track_hash, d + 17, track_hash_size);
    char name[max_datagram + 1];
    datagram_text(d, length, 37, name);
    const char* folder = installed_track(name);
    if (!folder) {
        char line[200];
        snprintf(line, sizeof line, "Can't find track '%.150s'\n", name);
        leave_with(line);
        return;
    }
    net_client.server_track = folder;
    net_client.client_state = client_track_acknowledged;
    net_client.last_handshake_send = 0;
    // Clears last_rider_slot, so the new race's riders are taken from the lowest slot again, and
    // last_server_tick, so its first clock sets race_tick. The race id, limits and hash stored
    // above are left alone.
    forget_remote_riders();
}

void take_rider(const unsigned char* d, int length)
{
    uint32_t slot = load_u32_le(d + 5);
    if (slot >= uint32_t(rider_slot_count))
        return;
    // Riders are taken in rising slot order and acknowledged by the highest slot. After slot 3, a
    // resent 2 or 3 is ignored while 5 is accepted, so gaps are allowed.
    if (net_client.last_rider_slot != no_slot && int(slot) <= net_client.last_rider_slot)
        return;
    char info[max_datagram + 1];
    datagram_text(d, length, 9, info);
    parse_rider_info(int(slot), info);
    net_client.last_rider_slot = int(slot);
    remote_rider_tables[slot].start_kind = start_kind_remote;
    net_client.client_state = client_riders_acknowledged;
    net_client.last_handshake_send = 0;
}

// The server's lineup: the start-kind column.
void start_server_race()
{
    // forget_remote_riders zeroed the rows at the track datagram, so a slot not announced since
    // then goes in as start_kind_empty.
    int kinds[rider_slot_count];
    for (int s = 0; s < rider_slot_count; s++)
        kinds[s] = remote_rider_tables[s].start_kind;
    restart_race(
        kinds, 0, record_demo_choice.current, net_client.race_ticks, net_client.laps, 0, 1);
}

void take_start(const unsigned char* d, int length)
{
    int own = net_client.client_slot;
    // Must precede start_server_race, which reads this column; it also overrides a remote mark if
    // the lineup announced the client's own slot.
    remote_rider_tables[own].start_kind = start_kind_own;
    char info[max_datagram + 1];
    datagram_text(d, length, 9, info);
    parse_rider_info(own, info);
    // A number above no_slot becomes no_slot, which race_step takes as spectating: no gate reports
    // and no own states.
    net_client.racing_slot = int(clamped(load_u32_le(d + 5), uint32_t(no_slot)));
    start_server_race();
    net_client.client_state = client_waiting_for_clock;
    net_client.last_handshake_send = 0;
    // Compared only after start_server_race, which brings the track load that track_hash depends
    // on. A mismatch replaces the waiting state just set with leaving.
    if (memcmp(track_hash, net_client.server_track_hash, track_hash_size) != 0) {
        char line[200];
        snprintf(line, sizeof line,
            "Client track modified - does not match server's track (%.100s)\n",
            net_client.server_track ? net_client.server_track : "");
        leave_with(line);
    }
}

void set_own_ping(uint32_t echoed)
{
    if (echoed == 0)
        return;
    // Widened to 64 bits so that a large echoed tick gives a negative number, then 0, instead of
    // wrapping. At race_tick 1200 an echo of 1180 is a ping of 20.
    long long ping = (long long)race_tick - echoed;
    remote_rider_tables[net_client.client_slot].ping =
        int(ping < 0 ? 0 : (ping > max_ping ? max_ping : ping));
}

void announce_race()
{
    char line[96];
    // Ticks times tick_length are seconds, rounded to the nearest minute: 89 s reads as 1 minute,
    // 90 s as 2.
    int minutes = int(std::floor(double(net_client.race_ticks) * tick_length / 60 + 0.5));
    if (net_client.race_ticks > 0 && net_client.laps > 0)
        snprintf(line, sizeof line, "%d minutes + %d laps", minutes, net_client.laps);
    else if (net_client.race_ticks > 0)
        snprintf(line, sizeof line, "%d minutes", minutes);
    else
        snprintf(line, sizeof line, "%d laps", net_client.laps);
    console_print(line);
}

void take_clock(uint32_t server_tick)
{
    if (server_tick > max_wire_tick)
        return;
    int t = int(server_tick);
    // Only the first clock of a race sets race_tick; later ones just correct the estimate.
    if (net_client.last_server_tick == 0)
        race_tick = t;
    // Late datagrams are ignored: after tick 500, 498 changes nothing. A newer tick replaces the
    // estimate even when that had run ahead, so 503 may go back to 502.
    if (t > net_client.last_server_tick) {
        net_client.last_server_tick = t;
        net_client.server_tick_estimate = t;
    }
    if (net_client.client_state == client_waiting_for_clock) {
        announce_race();
        net_client.client_state = client_racing;
    }
}

void take_states(const unsigned char* d, int length)
{
    uint32_t count = load_u32_le(d + 13);
    for (uint32_t i = 0; i < count; i++) {
        long long at = states_header_size + (long long)state_entry_size * i;
        // The count comes from the wire, so every entry is checked against the real length, in 64
        // bits to avoid overflow. Stopping here keeps the entries already added but skips the ping
        // and clock below.
        if (at + state_entry_size > length) {
            console_print("State packet too small");
            return;
        }
        const unsigned char* e = d + at;
        int slot = load_u16_le(e);
        uint32_t tick = load_u32_le(e + 4);
        if (slot >= rider_slot_count || slot_kind[slot] != slot_history_driven ||
            !rider_slots[slot] || tick > max_wire_tick)
            continue;
        remote_rider_row& row = remote_rider_tables[slot];
        // Drops repeated and overtaken states for each slot separately, so the ticks given to a
        // slot's history rise strictly. Rows start at 0, so a state of tick 0 is not taken.
        if (int(tick) <= row.newest_state_tick)
            continue;
        row.newest_state_tick = int(tick);
        row.ping = load_u16_le(e + 2);
        packed_rider_state state;
        memcpy(state.bytes, e + 8, packed_state_size);
        add_state_to_history(slot, &state, int(tick));
    }
    if (count > 0)
        set_own_ping(load_u32_le(d + 9));
    take_clock(load_u32_le(d + 5));
}

void take_ack(uint32_t sequence)
{
    reliable_message* head = net_client.send_queue;
    // Only the head is in flight, so a repeated acknowledgment of a freed message matches nothing.
    // The next message has next_send 0 and leaves in resend_queue_head later in the same tick.
    if (!head || head->sequence != sequence)
        return;
    net_client.send_queue = head->next;
    free(head);
}

void handle_datagram(const unsigned char* d, int length)
{
    int kind = d[0];
    if (length < fixed_length(kind))
        return;
    // Bytes 1 to 4 hold the race id for the race kinds and the sequence number for net_ack. The
    // kinds that use id have at least 5 bytes by fixed_length, so the 0 never reaches them.
    uint32_t id = length >= 5 ? load_u32_le(d + 1) : 0;
    bool same_race = id == net_client.race_id;
    char text[max_datagram + 1];
    switch (kind) {
    case net_server_full:
        // Said once: a full server answers every contact.
        if (!net_client.full_told)
            console_print("Server is full\n");
        net_client.full_told = 1;
        break;
    case net_welcome:
        // Repeated welcomes are ignored once the state has moved on, so slot and connection id
        // stay fixed for the connection.
        if (net_client.client_state == client_contacting)
            take_welcome(d);
        break;
    case net_track:
        if (slot_known() && in_state(client_sending_info, client_restarting))
            take_track(d, length);
        break;
    case net_rider:
        if (slot_known() && in_state(client_track_acknowledged, client_riders_acknowledged) &&
            same_race)
            take_rider(d, length);
        break;
    case net_start:
        if (slot_known() && in_state(client_track_acknowledged, client_riders_acknowledged) &&
            same_race)
            take_start(d, length);
        break;
    case net_clock:
        if (slot_known() && in_state(client_waiting_for_clock, client_racing) && same_race) {
            // The ping comes before take_clock, which may overwrite race_tick, the tick the echo
            // is measured against.
            set_own_ping(load_u32_le(d + 9));
            take_clock(load_u32_le(d + 5));
        }
        break;
    case net_states:
        if (slot_known() && in_state(client_waiting_for_clock, client_racing) && same_race)
            take_states(d, length);
        break;
    case net_restart:
        // Racing in race 7, a restart for 8 is taken and a resent 7 is not. Once race_id is 8,
        // leftover states and clocks of race 7 fail same_race.
        if (slot_known() && in_state(client_waiting_for_clock, client_racing) &&
            id > net_client.race_id) {
            net_client.race_id = id;
            net_client.client_state = client_restarting;
        }
        break;
    case net_leave:
        // Closes the socket and resets net_client, which also ends the loop in net_receive.
        disconnect_from_server();
        break;
    case net_text:
        datagram_text(d, length, 1, text);
        leave_with(text);
        break;
    case net_reliable:
        take_reliable_datagram(d, length);
        break;
    case net_ack:
        take_ack(id);
        break;
    }
}

} // namespace

void net_receive()
{
    unsigned char buffer[max_datagram];
    socket_address from;
    // Tested on every round because handling a bye closes the socket in mid-loop.
    while (net_client.socket >= 0) {
        bool simulated = net_client.fake_lag > 0 || net_client.fake_loss > 0;
        int n = simulated ? read_lagged(buffer, &from) : read_socket(buffer, &from);
        if (n < 0)
            return;
        // Empty datagrams have no kind byte to read. Skipping other senders here also keeps them
        // from refreshing last_heard and hiding a silent server.
        if (n == 0 || !from_server(from))
            continue;
        handle_datagram(buffer, n);
        // Stamped after the handling, so the track load a start datagram brings is not silence.
        if (net_client.socket >= 0)
            net_client.last_heard = millisecond_clock();
    }
}

int lagged_datagram_count() { return lag_count; }

void clear_net_receive()
{
    // Called by reset_net_client so that delayed datagrams of one connection do not turn up in the
    // next. This may run while a datagram is being handled, which works because net_receive holds
    // its own copy.
    lag_first = lag_count = 0;
    clear_held_reliables();
}

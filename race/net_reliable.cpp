// The reliable channel from the server: acknowledgement, sequence order with a bounded window
// of held datagrams, and the in-order messages by type.
#include "race/net_reliable.h"

#include "bike/physics_world.h"
#include "bike/rider_setup.h"
#include "race/demo_files.h"
#include "race/net_client.h"
#include "race/race_order.h"
#include "race/setup_settings.h"
#include "resources/console.h"
#include "resources/little_endian.h"
#include "resources/stream.h"

#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// Each datagram enters through take_reliable_datagram, which compares its sequence number with
// net_client.expected_sequence. The expected one is handled at once, an early one waits in held,
// and a late one is just acknowledged again. Handling the expected one then drains held in order
// up to the next gap. handle_reliable_message chooses by the type byte between chat text, gate
// times that feed the race order, and text commands that change net_client, the knockout ticks or
// the local riders' physics. Emptying the held datagrams leaves the expected number as it was.
struct held_reliable {
    int length; // 0 = empty
    uint32_t sequence;
    unsigned char datagram[max_datagram];
};

// Indexed by sequence number mod 64: the window e+1..e+64 never shares a place.
held_reliable held[held_window];
int held_count = 0;

// The three 4-byte fields follow the kind byte at 1, 5 and 9, which fills ack_size's 13 bytes
// exactly.
void send_ack(uint32_t sequence)
{
    unsigned char d[ack_size];
    d[0] = net_ack;
    store_u32_le(d + 1, uint32_t(net_client.client_slot));
    store_u32_le(d + 5, net_client.connection_id);
    store_u32_le(d + 9, sequence);
    send_to_server(d, sizeof d);
}

// The payload as a terminated text, cut at its first NUL.
void payload_text(const unsigned char* payload, int length, char* text)
{
    // The length test comes before the read because the payload need not contain a NUL; text needs
    // room for length + 1 bytes.
    int n = 0;
    while (n < length && payload[n])
        n++;
    memcpy(text, payload, size_t(n));
    text[n] = 0;
}

// "name" after leading blanks, followed by a blank or the end; the rest after it, else null.
const char* after_word(const char* text, const char* name)
{
    while (*text == ' ' || *text == '\t')
        text++;
    size_t n = strlen(name);
    // The character after the name must end the word, so "knockout 600" matches and "knockouts"
    // does not.
    if (strncmp(text, name, n) != 0 || (text[n] && text[n] != ' ' && text[n] != '\t'))
        return nullptr;
    return text + n;
}

// Up to 16 numbers in turn; an entry with none left repeats the last one read.
void read_knockout(const char* rest)
{
    int last = 0;
    bool reading = true;
    for (int& entry : knockout_ticks) {
        if (reading) {
            char* end;
            errno = 0;
            long v = strtol(rest, &end, 10);
            // strtol leaves end at rest when it finds no number. "600 1200" fills the entries with
            // 600, 1200, 1200 and so on; an empty rest fills them all with 0.
            if (end == rest) {
                reading = false;
            } else {
                last = v > INT_MAX ? INT_MAX : (v < INT_MIN ? INT_MIN : int(v));
                rest = end;
            }
        }
        entry = last;
    }
}

void forbid_arcade()
{
    net_client.no_arcade = 1;
    if (arcade_choice.current == choice_yes)
        console_print("Arcade physics disabled");
    // The flag alone does not reach riders already in their slots, so each local human rider is
    // switched here.
    for (int s = 0; s < rider_slot_count; s++)
        if (rider_slots[s] && slot_kind[s] == slot_local_human)
            set_arcade_physics(rider_slots[s], 0);
}

void read_off_course_value(const char* text, const char* format, float* value)
{
    float v;
    // Read into a local first: %f also accepts "nan" and "inf", and a missing or non-finite number
    // must leave the old value in place.
    if (sscanf(text, format, &v) == 1 && std::isfinite(v))
        *value = v;
}

void handle_command(const char* text)
{
    // Commands without arguments must match the whole text; unknown text falls through and changes
    // nothing.
    if (strcmp(text, "no_arcade") == 0) {
        forbid_arcade();
    } else if (strncmp(text, "off_course_bias", 15) == 0) {
        read_off_course_value(text, "off_course_bias %f", &net_client.off_course_bias);
    } else if (strncmp(text, "off_course_scale", 16) == 0) {
        read_off_course_value(text, "off_course_scale %f", &net_client.off_course_scale);
    } else if (const char* rest = after_word(text, "knockout")) {
        read_knockout(rest);
    } else if (strcmp(text, "sendready") == 0) {
        net_client.upload_allowed = 1;
    } else if (after_word(text, "senddenied")) {
        console_print("Send file denied");
        net_client.upload_allowed = 0;
        if (net_client.upload)
            stream_close(net_client.upload);
        net_client.upload = nullptr;
        net_client.upload_name[0] = 0;
    }
}

// Other riders' gates, for the current race only; whole entries inside the payload only.
void take_gate_times(const unsigned char* payload, int length)
{
    if (length < 8 || load_u32_le(payload) != net_client.race_id)
        return;
    long long count = load_u32_le(payload + 4);
    // The count comes from the wire, so the entries that really fit bound the loop too: a 32-byte
    // payload holds (32 - 8) / 12 = 2.
    long long fit = (length - 8) / 12;
    for (long long i = 0; i < count && i < fit; i++) {
        const unsigned char* e = payload + 8 + 12 * i;
        uint32_t slot = load_u32_le(e), gate = load_u32_le(e + 4), tick = load_u32_le(e + 8);
        if (slot >= uint32_t(rider_slot_count) || int(slot) == net_client.client_slot ||
            !rider_slots[slot] || gate >= uint32_t(max_gate_passes) || tick > max_wire_tick)
            continue;
        // Recording pads skipped gates with missing times, and truncating then drops later ones
        // and sets the number passed. Gate 4 for a rider with 2 times leaves gates 2 and 3 missing
        // and 5 passed.
        record_gate_time(rider_slots[slot], int(gate), int(tick));
        truncate_gate_times(rider_slots[slot], int(gate) + 1);
    }
    update_race_order();
}

} // namespace

void handle_reliable_message(const unsigned char* datagram, int length)
{
    const unsigned char* payload = datagram + server_reliable_header_size;
    int n = length - server_reliable_header_size;
    char text[max_datagram + 1];
    switch (datagram[5]) {
    case reliable_chat:
        payload_text(payload, n, text);
        console_print_wrapped(text);
        write_demo_text_block(text, int(strlen(text)));
        break;
    case reliable_gate_times:
        take_gate_times(payload, n);
        break;
    case reliable_command:
        payload_text(payload, n, text);
        handle_command(text);
        break;
    }
}

void take_reliable_datagram(const unsigned char* datagram, int length)
{
    uint32_t s = load_u32_le(datagram + 1);
    uint32_t e = net_client.expected_sequence;
    // With 100 expected, 164 is still held and 165 is dropped. 164 shares its place with 100,
    // which is never held while it is the expected one.
    if (s > e && s - e > uint32_t(held_window))
        return;
    // Acknowledged before the duplicate test, because a repeat may mean that the earlier
    // acknowledgement was lost.
    send_ack(s);
    if (s < e)
        return; // a duplicate
    if (s > e) {
        held_reliable& h = held[s % held_window];
        if (h.length > 0)
            return;
        h.length = length;
        h.sequence = s;
        memcpy(h.datagram, datagram, size_t(length));
        held_count++;
        return;
    }
    net_client.expected_sequence++;
    handle_reliable_message(datagram, length);
    for (;;) {
        held_reliable& h = held[net_client.expected_sequence % held_window];
        if (h.length == 0 || h.sequence != net_client.expected_sequence)
            return;
        net_client.expected_sequence++;
        // The length is copied out before the place is marked empty, since the handler still needs
        // it; the bytes themselves stay in place.
        int n = h.length;
        h.length = 0;
        held_count--;
        handle_reliable_message(h.datagram, n);
    }
}

int held_reliable_count() { return held_count; }

void clear_held_reliables()
{
    for (held_reliable& h : held)
        h.length = 0;
    held_count = 0;
}

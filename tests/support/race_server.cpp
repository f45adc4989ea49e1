// The tests' race server: one loopback socket, every client kind answered in turn.
#include "support/race_server.h"

#include "resources/little_endian.h"
#include "resources/ripemd160.h"
#include "terrain/terrain_data.h"
#include "terrain/track_loader.h"

#include <arpa/inet.h>
#include <cstring>
#include <netinet/in.h>
#include <ode/ode.h>
#include <sys/socket.h>

namespace {

constexpr double resend_interval = 0.5;
// Sent in the start datagram in place of the client's own slot when options.racing is off.
constexpr uint32_t no_racing_slot = 160;

void put_u32(datagram* d, uint32_t v)
{
    unsigned char b[4];
    store_u32_le(b, v);
    d->insert(d->end(), b, b + 4);
}

void put_u16(datagram* d, uint16_t v)
{
    unsigned char b[2];
    store_u16_le(b, v);
    d->insert(d->end(), b, b + 2);
}

// Clients on one machine share the host, so the port is what tells them apart.
bool same_address(const socket_address& a, const socket_address& b)
{
    return a.family == b.family && a.port == b.port && a.host == b.host;
}

// The proof the client must send: RIPEMD-160 of password and connection id, bytes 3, 2, 1, 0.
uint32_t expected_proof(const char* password, uint32_t connection)
{
    ripemd160_state digest;
    ripemd160_init(&digest);
    // The password goes in without its terminating zero, followed by the connection id as four
    // little-endian bytes.
    ripemd160_update(&digest, password, int(strlen(password)));
    unsigned char id[4];
    store_u32_le(id, connection);
    ripemd160_update(&digest, id, 4);
    ripemd160_final(&digest);
    // Reversing the bytes and then loading them little-endian puts digest[0] in the top byte: a
    // digest that starts 12 34 56 78 gives 0x12345678.
    const unsigned char proof[4] = {
        digest.digest[3], digest.digest[2], digest.digest[1], digest.digest[0]};
    return load_u32_le(proof);
}

std::string payload_of(const datagram& d, size_t at)
{
    return at < d.size() ? std::string(d.begin() + long(at), d.end()) : std::string();
}

} // namespace

uint32_t field_u32(const datagram& d, int at)
{
    // A field that does not fit whole reads as 0, so the handlers can ask for fields of a short
    // datagram without checking its length first.
    return size_t(at) + 4 <= d.size() ? load_u32_le(d.data() + at) : 0;
}

datagram server_datagram(int kind, std::initializer_list<uint32_t> fields)
{
    datagram d = {uint8_t(kind)};
    for (uint32_t v : fields)
        put_u32(&d, v);
    return d;
}

void append_text(datagram* d, const std::string& text)
{
    d->insert(d->end(), text.begin(), text.end());
}

// The zeroed port lets the system choose a free one, which getsockname then reads back. When any
// step fails socket stays or becomes -1, which step and the destructor check, so a test can tell
// from it that the server is not running.
test_race_server::test_race_server(const test_server_options& given) : options(given)
{
    socket = open_udp_socket();
    if (socket < 0)
        return;
    sockaddr_in local;
    memset(&local, 0, sizeof local);
    local.sin_family = AF_INET;
    local.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof local;
    if (bind(socket, reinterpret_cast<sockaddr*>(&local), sizeof local) != 0 ||
        getsockname(socket, reinterpret_cast<sockaddr*>(&local), &length) != 0) {
        close_socket(socket);
        socket = -1;
        return;
    }
    // address keeps the port in network byte order, as the socket calls want it, while port holds
    // it in host order for the test to read.
    address = {int(length), local.sin_family, local.sin_port, local.sin_addr.s_addr};
    port = ntohs(local.sin_port);
}

test_race_server::~test_race_server()
{
    if (socket >= 0)
        close_socket(socket);
}

void test_race_server::send_to(const socket_address& to, const datagram& bytes)
{
    socket_send_to(socket, bytes.data(), int(bytes.size()), &to);
}

void test_race_server::send(const served_client& client, const datagram& bytes)
{
    send_to(client.address, bytes);
}

// The pointer goes into the clients vector, so it holds only until a client is added or erased.
served_client* test_race_server::find_client(uint32_t slot)
{
    for (served_client& c : clients)
        if (c.slot == slot)
            return &c;
    return nullptr;
}

void test_race_server::send_reliable(served_client& client, int type, const std::string& payload)
{
    // The number is taken when the message is queued, so the outbox stays in sequence order. The
    // kind is at byte 0, the number at 1 to 4, the type at 5 and the payload from 6.
    datagram d = server_datagram(net_reliable, {client.next_sequence++});
    d.push_back(uint8_t(type));
    append_text(&d, payload);
    client.outbox.push_back(d);
    // Only a message that has become the head is made due at once; behind another one it must
    // leave the head's resend time alone.
    if (client.outbox.size() == 1)
        client.next_send = 0;
}

datagram test_race_server::track_datagram() const
{
    // The four fields fill bytes 1 to 16, the hash 17 to 36, and the track name runs from 37 to
    // the end of the datagram with no terminator.
    datagram d =
        server_datagram(net_track, {race_id, options.race_ticks, options.laps, options.start_tick});
    d.insert(d.end(), options.track_hash, options.track_hash + 20);
    append_text(&d, options.track);
    return d;
}

void test_race_server::new_race()
{
    // The id must grow before the datagrams are made, since they carry the new one. A client that
    // answers with its own net_restart gets the track datagram from handle, and its track ack then
    // brings the riders and the start.
    race_id++;
    for (served_client& c : clients)
        send(c, server_datagram(net_restart, {race_id}));
}

// Runs again for each track or riders ack, so a client that lost some of these datagrams gets the
// whole set anew by repeating its ack.
void test_race_server::send_riders_and_start(served_client& client)
{
    for (const served_client& other : clients) {
        if (&other == &client)
            continue;
        datagram rider = server_datagram(net_rider, {race_id, other.slot});
        append_text(&rider, other.rider_info);
        send(client, rider);
    }
    datagram start =
        server_datagram(net_start, {race_id, options.racing ? client.slot : no_racing_slot});
    append_text(&start, client.rider_info);
    send(client, start);
}

// Everyone else's newest state, with the client's own tick echoed.
void test_race_server::relay_states(served_client& client)
{
    // The last field is the entry count, unknown until the loop has skipped the client itself and
    // those without a state. It sits at byte 13, after the kind and three fields, and is filled in
    // below. Each entry takes 2 + 2 + 4 + 39 = 47 bytes, so two entries make a datagram of 17 + 94
    // = 111 bytes.
    datagram d = server_datagram(net_states, {race_id, server_tick, client.state_tick, 0});
    uint32_t count = 0;
    for (const served_client& other : clients) {
        if (&other == &client || !other.has_state)
            continue;
        put_u16(&d, uint16_t(other.slot));
        put_u16(&d, 8);
        put_u32(&d, other.state_tick);
        d.insert(d.end(), other.state, other.state + 39);
        count++;
    }
    store_u32_le(d.data() + 13, count);
    send(client, d);
}

void test_race_server::handle_reliable(served_client& client, const datagram& d)
{
    if (d.size() < size_t(reliable_header_size))
        return;
    uint32_t sequence = field_u32(d, 9);
    // The ack goes out before the sequence check: a client that lost the first ack sends the
    // message again and must get another, while the check keeps the repeat from being handled
    // twice.
    send(client, server_datagram(net_ack, {sequence}));
    if (sequence != client.expected)
        return;
    client.expected++;
    std::string payload = payload_of(d, reliable_header_size);
    switch (d[reliable_type_at]) {
    case reliable_rider_info:
        client.rider_info = payload;
        break;
    case reliable_chat:
        client.chats.push_back(payload);
        for (served_client& other : clients)
            if (&other != &client)
                send_reliable(other, reliable_chat, payload);
        break;
    case reliable_gate_times: {
        // The payload starts at byte 14, after kind, slot, connection, sequence and type.
        uint32_t race = field_u32(d, 14), gate = field_u32(d, 18), tick = field_u32(d, 22);
        client.gate_reports.insert(client.gate_reports.end(), {race, gate, tick});
        for (served_client& other : clients) {
            if (&other == &client)
                continue;
            // The relayed payload puts a 1 and the sender's slot between the race id and the gate,
            // so the three fields that came in leave as five, 20 bytes in all.
            datagram relay;
            put_u32(&relay, race);
            put_u32(&relay, 1);
            put_u32(&relay, client.slot);
            put_u32(&relay, gate);
            put_u32(&relay, tick);
            send_reliable(other, reliable_gate_times, std::string(relay.begin(), relay.end()));
        }
        break;
    }
    case reliable_command:
        if (payload == "sendfile")
            send_reliable(
                client, reliable_command, options.allow_uploads ? "sendready" : "senddenied");
        else if (payload.rfind("sendpart -", 0) == 0)
            client.upload += payload.substr(10);
        else if (payload.rfind("namefile ", 0) == 0)
            client.upload_name = payload.substr(9);
        break;
    }
}

void test_race_server::handle(const socket_address& from, const datagram& d)
{
    if (d.empty())
        return;
    served_client* client = nullptr;
    // A client is known by its address alone at this point; the slot and connection it claims are
    // compared further down.
    for (served_client& c : clients)
        if (same_address(c.address, from))
            client = &c;
    if (d[0] == net_contact) {
        // A full server refuses before the client is added, so the sender leaves no entry in
        // clients.
        if (options.full && options.answer) {
            send_to(from, {net_server_full});
            return;
        }
        // A repeated contact finds the entry made before, so a client whose welcome was lost is
        // told the same slot and connection again. With first_slot 1 the first client gets slot 1
        // and connection 0x5a000001.
        if (!client) {
            uint32_t slot = options.first_slot + uint32_t(clients.size());
            served_client added;
            added.address = from;
            added.slot = slot;
            added.connection = 0x5a000000u + slot;
            clients.push_back(added);
            // push_back may move the vector's elements, so the pointer is taken after it.
            client = &clients.back();
        }
        if (!options.answer)
            return;
        send(*client,
            server_datagram(net_welcome, {client->slot, client->connection, options.version}));
        return;
    }
    // Every kind but the contact must carry the slot and connection from the welcome. A datagram
    // too short for them reads a connection of 0, which matches no client, as those numbers start
    // at 0x5a000000.
    if (!options.answer || !client || field_u32(d, 1) != client->slot ||
        field_u32(d, 5) != client->connection)
        return;
    switch (d[0]) {
    case net_client_info:
        // After a wrong password the client stays in the list without a track, so it can send its
        // info again with another proof.
        if (options.password &&
            field_u32(d, client_info_proof_at) !=
                expected_proof(options.password, client->connection)) {
            datagram text = {net_text};
            append_text(&text, "Wrong password");
            send(*client, text);
            return;
        }
        client->rider_info = payload_of(d, client_info_header_size);
        send(*client, track_datagram());
        break;
    case net_restart:
        send(*client, track_datagram());
        break;
    case net_track_ack:
    case net_riders_ack:
        if (options.answer_riders)
            send_riders_and_start(*client);
        break;
    case net_waiting:
        send(*client, server_datagram(net_clock, {race_id, server_tick, 0}));
        break;
    case net_states:
        // A datagram that is too short leaves the last stored state in place, but the sender still
        // gets the others' states.
        if (d.size() >= size_t(state_datagram_size)) {
            client->has_state = true;
            client->state_tick = field_u32(d, state_client_tick_at);
            memcpy(client->state, d.data() + state_packed_at, 39);
        }
        relay_states(*client);
        break;
    case net_restart_request:
        new_race();
        break;
    case net_leave:
        if (!options.answer_leave)
            break;
        // The bye is sent first because client points into the vector; after the erase it must not
        // be used.
        send(*client, {net_leave});
        clients.erase(clients.begin() + (client - clients.data()));
        break;
    case net_reliable:
        handle_reliable(*client, d);
        break;
    case net_ack:
        // Only the ack of the head moves the queue on, so a late ack of an older message changes
        // nothing. The number is at byte 1 in the server's own message but at 9 in the ack, behind
        // the client's slot and connection. The next message is then due in the same step.
        if (!client->outbox.empty() && field_u32(client->outbox.front(), 1) == field_u32(d, 9)) {
            client->outbox.pop_front();
            client->next_send = 0;
        }
        break;
    }
}

void test_race_server::step(double now)
{
    if (socket < 0)
        return;
    // Larger than any UDP payload, so no datagram is cut short.
    unsigned char buffer[65536];
    socket_address from;
    for (;;) {
        int n = socket_receive_from(socket, buffer, sizeof buffer, &from);
        if (n < 0)
            break;
        // Lost datagrams are read off the socket but not put into received, so a test sees them
        // neither there nor in an answer.
        if (deaf > 0) {
            deaf--;
            continue;
        }
        datagram d(buffer, buffer + n);
        received.push_back(d);
        handle(from, d);
    }
    // Only the head of each outbox is sent, and it is repeated until its ack removes it. Sent at
    // 10.0, it goes out again at the first step at or after 10.5.
    for (served_client& c : clients) {
        if (c.outbox.empty() || c.next_send > now)
            continue;
        send(c, c.outbox.front());
        c.next_send = now + resend_interval;
    }
}

namespace {

// A text a hostile server might put where rider info or a track name goes.
std::string hostile_text(short_random* r, const std::string& bait)
{
    static const char* const parts[] = {"../", "/dev/zero", "..", "|", "\n", "rm125", "@",
        "tracks/riverside", "\x1b[31m", "%s%n", "|||||", "kx125", "@wheels-alt1.png"};
    std::string text;
    // Between 0 and 11 pieces, so the text can be empty. Picks 0 to 12 take a listed part, 13 the
    // bait path, 14 a zero byte and 15 a run of up to 299 letters "p".
    int n = next_short_random(r) % 12;
    for (int i = 0; i < n; i++) {
        int pick = next_short_random(r) % 16;
        if (pick < 13)
            text += parts[pick];
        else if (pick == 13)
            text += bait;
        else if (pick == 14)
            text.push_back(char(0));
        else
            text.append(size_t(next_short_random(r) % 300), char('a' + pick % 26));
    }
    return text;
}

uint32_t hostile_number(short_random* r, uint32_t good)
{
    static const uint32_t edges[] = {0, 1, 159, 160, 161, 0x7fffffffu, 0x80000000u, 0x80000001u,
        0xfffffffeu, 0xffffffffu, (1u << 30) + 1, 65535, 65536};
    // Of 20 draws 13 give an edge value, 4 the good value and 3 random bits. The good ones let
    // some datagrams be wrong in a single field, not in all at once.
    int pick = next_short_random(r) % 20;
    if (pick < 13)
        return edges[pick];
    if (pick < 17)
        return good;
    return uint32_t(next_short_random(r)) << 17 ^ uint32_t(next_short_random(r));
}

} // namespace

void test_race_server::send_hostile(const served_client& client, int count)
{
    // The generator starts from a fixed state and is kept in the server, so a second call goes on
    // with new datagrams instead of repeating the first.
    short_random* r = &hostile_random;
    for (int i = 0; i < count; i++) {
        auto number = [&](uint32_t good) { return hostile_number(r, good); };
        datagram d;
        int sort = next_short_random(r) % 12;
        // Every kind but the bye and the text, which would end the session.
        static const int kinds[] = {
            0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 17, 18, 19, 200, 255};
        if (sort == 0) {
            int kind = kinds[next_short_random(r) % 20];
            d.push_back(uint8_t(kind));
            int length = next_short_random(r) % 40;
            for (int k = 1; k < length; k++)
                d.push_back(uint8_t(next_short_random(r)));
            // The race id takes bytes 1 to 4, so at least 5 bytes must be there. Half of those
            // long enough carry the current id.
            if (length >= 5 && next_short_random(r) % 2)
                store_u32_le(d.data() + 1, race_id);
        } else if (sort == 1) {
            int length = next_short_random(r) % 1100;
            for (int k = 0; k < length; k++)
                d.push_back(uint8_t(next_short_random(r)));
            // Random bytes can begin with one of the two kinds that would end the session; these
            // are turned into a states datagram.
            if (length > 0 && (d[0] == net_leave || d[0] == net_text))
                d[0] = net_states;
        } else if (sort == 2) {
            // Seven in eight are 1024 to 2023 bytes long and the rest 65000, with every byte set
            // to net_rider, the first serving as the kind.
            d.assign(
                next_short_random(r) % 8 ? 1024 + next_short_random(r) % 1000 : 65000, net_rider);
        } else if (sort == 3) {
            d = server_datagram(net_states,
                {number(race_id), number(server_tick), number(client.state_tick), number(2)});
            // The number of entries is drawn apart from the count field, so the two often
            // disagree.
            int entries = next_short_random(r) % 24;
            for (int k = 0; k < entries; k++) {
                put_u16(&d, uint16_t(number(client.slot + 1)));
                put_u16(&d, uint16_t(number(4)));
                put_u32(&d, number(server_tick));
                for (int b = 0; b < 39; b++)
                    d.push_back(uint8_t(next_short_random(r)));
            }
            // Cutting up to 2 bytes leaves the last entry incomplete. The header alone is 17
            // bytes, so the size cannot go below zero.
            d.resize(d.size() - size_t(next_short_random(r) % 3));
        } else if (sort == 4) {
            // Built by hand instead of through send_reliable: it never enters the outbox, is not
            // resent and does not advance next_sequence.
            d = server_datagram(net_reliable, {number(client.next_sequence)});
            static const int types[] = {19, 21, 24, 3, 0, 255};
            d.push_back(uint8_t(types[next_short_random(r) % 6]));
            static const char* const commands[] = {"knockout 99999999999 -5 x", "knockout",
                "no_arcade", "off_course_bias nan", "off_course_scale -inf", "sendready",
                "senddenied", "off_course_bias 1e39", "  knockout 5 6"};
            // Byte 5 is the type just added, after the kind and the 4-byte number; it decides
            // which payload follows.
            if (d[5] == reliable_gate_times) {
                put_u32(&d, number(race_id));
                put_u32(&d, number(3));
                int entries = next_short_random(r) % 5;
                for (int k = 0; k < 3 * entries; k++)
                    put_u32(&d, number(k % 3 == 0 ? client.slot + 1 : 5));
            } else if (d[5] == reliable_command) {
                append_text(&d, commands[next_short_random(r) % 9]);
            } else {
                append_text(&d, hostile_text(r, bait));
            }
        } else if (sort == 5 || sort == 6) {
            d = server_datagram(
                sort == 5 ? net_rider : net_start, {number(race_id), number(client.slot + 1)});
            append_text(&d, hostile_text(r, bait));
        } else if (sort == 7) {
            d = server_datagram(net_track, {number(race_id), number(0), number(3), number(1792)});
            // The hash is the right one each time, so what varies is the fields and, two times in
            // three, the name.
            d.insert(d.end(), options.track_hash, options.track_hash + 20);
            append_text(&d, next_short_random(r) % 3 ? hostile_text(r, bait) : options.track);
        } else if (sort == 8) {
            d = server_datagram(net_welcome,
                {number(client.slot), number(client.connection), number(protocol_version)});
        } else if (sort == 9) {
            d = server_datagram(
                net_clock, {number(race_id), number(server_tick), number(client.state_tick)});
        } else if (sort == 10) {
            d = server_datagram(net_restart, {number(race_id)});
        } else {
            d = server_datagram(net_ack, {number(0)});
        }
        // The all-random sort can draw length 0, and a datagram needs at least its kind byte.
        if (d.empty())
            d.push_back(0);
        send(client, d);
    }
}

int track_hash_of(const char* folder, unsigned char out[20])
{
    dInitODE2(0);
    // track_folder goes back to the caller's value whether or not the track loads. out is written
    // only on success, so the caller must look at the result before using it.
    const char* kept_folder = track_folder;
    track_folder = folder;
    active_terrain = &terrain_record;
    int loaded = load_track();
    if (loaded) {
        memcpy(out, track_hash, 20);
        free_track();
    }
    track_folder = kept_folder;
    dCloseODE();
    return loaded;
}

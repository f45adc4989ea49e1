// The network client's tick while racing on the sample track among 40 riders (39 remote ones
// whose states the server sends, 10 a tick, and the own state every 4th tick), and the same tick
// under 1000 hostile datagrams, each beside the real-time budget of one tick (1/128 s).
// "of_budget" is the client tick's share of that budget; the datagrams are sent outside the
// measured time.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <vector>

#include <ode/ode.h>

#include "bench/sample_track_bench.h"
#include "bike/physics_world.h"
#include "bike/race_clock.h"
#include "bike/rider_state.h"
#include "race/net_client.h"
#include "race/state_history.h"
#include "resources/game_clock.h"
#include "resources/intern.h"
#include "resources/little_endian.h"
#include "support/race_server.h"
#include "terrain/tick_length.h"

namespace {

using bench_clock = std::chrono::steady_clock;

constexpr int rider_count = 40;
constexpr int states_per_tick = 10;

// The client racing in slot 0 against the server, riders in slots 0-39, 1-39 remote.
void join_race(test_race_server* server)
{
    for (int s = 0; s < rider_slot_count; s++) {
        rider_slots[s] = s < rider_count
            ? create_rider_state("crf450(2013)", s, "1", nullptr, nullptr, nullptr, nullptr)
            : nullptr;
        slot_kind[s] = s == 0 ? slot_local_human : slot_history_driven;
        remote_rider_tables[s] = {};
    }
    clear_state_history();
    shape_files_ok = 1;
    game_clock = 1;
    reset_net_client();
    std::string address = "127.0.0.1:" + std::to_string(server->port);
    net_client.server_address = intern_name(address.c_str());
    net_client_tick(); // contact
    server->step(game_clock);
    net_client.client_slot = 0;
    net_client.racing_slot = 0;
    net_client.client_state = client_racing;
    net_client.race_id = server->race_id;
    net_client.last_server_tick = race_tick = 1000;
}

// One states datagram of the next riders in turn, ticks moving on.
datagram states_datagram(const test_race_server& server, int* next_rider)
{
    datagram d =
        server_datagram(net_states, {server.race_id, uint32_t(race_tick), 0, states_per_tick});
    packed_rider_state packed;
    pack_rider_state(rider_slots[0], &packed);
    for (int i = 0; i < states_per_tick; i++) {
        unsigned char e[state_entry_size] = {};
        store_u16_le(e, uint16_t(1 + *next_rider));
        store_u32_le(e + 4, uint32_t(race_tick));
        memcpy(e + 8, packed.bytes, packed_state_size);
        d.insert(d.end(), e, e + state_entry_size);
        *next_rider = (*next_rider + 1) % (rider_count - 1);
    }
    return d;
}

void leave_race()
{
    if (net_client.socket >= 0)
        close_socket(net_client.socket);
    reset_net_client();
    for (int s = 0; s < rider_slot_count; s++) {
        if (rider_slots[s])
            free_rider_state(rider_slots[s]);
        rider_slots[s] = nullptr;
    }
}

void net_client_tick_bench(benchmark::State& state)
{
    if (!load_sample_track()) {
        state.SkipWithError("the sample track did not load");
        return;
    }
    int hostile = int(state.range(0));
    physics_world = dWorldCreate();
    test_race_server server(test_server_options{});
    join_race(&server);
    const served_client& client = server.clients.at(0);
    int next_rider = 0;
    double seconds = 0;
    for (auto _ : state) {
        server.send(client, states_datagram(server, &next_rider));
        if (hostile)
            server.send_hostile(client, hostile);
        auto start = bench_clock::now();
        net_client_tick();
        seconds += std::chrono::duration<double>(bench_clock::now() - start).count();
        race_tick++;
        game_clock += tick_length;
        server.step(game_clock);
        if (net_client.socket < 0) {
            state.SkipWithError("the client left the race");
            break;
        }
    }
    double tick_us = seconds / double(state.iterations()) * 1e6;
    const double budget = tick_length * 1e6; // microseconds
    state.counters["client_tick_us"] = tick_us;
    state.counters["budget_us"] = budget;
    state.counters["of_budget"] = tick_us / budget;
    leave_race();
    dWorldDestroy(physics_world);
    physics_world = nullptr;
}

} // namespace

BENCHMARK(net_client_tick_bench)
    ->ArgNames({"hostile"})
    ->Arg(0)
    ->Arg(1000)
    ->Unit(benchmark::kMicrosecond);

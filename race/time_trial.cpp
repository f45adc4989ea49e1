// The time trial: each attempt starts two gates before the end of the first lap; every lap the own
// bike completes ends one recording and starts the next, the fastest lap's file is kept as the
// ghost, and the ghost rides along from the file in slot 1.
#include "race/time_trial.h"

#include "bike/engine_sound.h"
#include "bike/physics_world.h"
#include "bike/race_clock.h"
#include "bike/rider_state.h"
#include "race/demo_files.h"
#include "race/race_order.h"
#include "race/race_restart.h"
#include "race/state_history.h"
#include "race/world_step.h"
#include "resources/console.h"
#include "resources/stream.h"
#include "resources/whole_file.h"
#include "terrain/timing_gates.h"
#include "terrain/track_loader.h"

#include <cmath>
#include <string>

namespace {

constexpr int own_slot = 0;
constexpr int ghost_slot = 1;
const char* const ghost_default_bike = "rm125";

int laps_before[2] = {-1, -1}; // of slots 0 and 1 at the step's start; -1 without a rider

std::string track_demo(const char* file) { return std::string("@") + track_folder + "/" + file; }

// The rider's ticks over one normal lap, from the end of the first lap; 0 when a gate of it is
// missing.
int timed_lap(const rider_state* rider)
{
    int first = first_lap_entries - 1;
    int last = first_lap_entries + normal_lap_entries - 1;
    if (first < 0)
        return 0;
    for (int n = first; n <= last; n++)
        if (gate_time(rider, n) == -1)
            return 0;
    return gate_time(rider, last) - gate_time(rider, first);
}

void keep_best_lap(int lap)
{
    if (lap > 0 && (best_lap_ticks == 0 || lap < best_lap_ticks))
        best_lap_ticks = lap;
}

bool laps_changed(int slot)
{
    return rider_slots[slot] && laps_before[slot] != -1 &&
        lap_and_gate(rider_slots[slot]) != laps_before[slot];
}

// The last lap's file becomes the fast lap's whole or not at all.
void keep_last_lap_as_fastest()
{
    stream* in = stream_open(track_demo("lastlap.zrdemo").c_str(), "rb");
    if (!in)
        return;
    whole_file out;
    if (begin_whole_file(&out, track_demo("fastlap.zrdemo").c_str())) {
        unsigned char block[1024];
        int got;
        while ((got = stream_read(in, block, sizeof block)) > 0)
            whole_file_write(&out, block, size_t(got));
        if (got < 0)
            out.ok = 0;
    }
    if (!commit_whole_file(&out))
        console_print_wrapped(("Fast lap not kept: " + describe_failure(out)).c_str());
    stream_close(in);
}

// A ghost of the last attempt may have had states read ahead: the next one must not meet them.
void free_other_riders()
{
    for (int s = 1; s < rider_slot_count; s++) {
        free_slot_rider(s);
        clear_slot_history(s);
    }
}

// The fast lap's riders (the ghost) in slots from 1, waiting at the first lap's end.
void place_ghosts(int gates)
{
    for (int i = 0; i < demo.rider_count && i < rider_slot_count - 1; i++) {
        demo_rider& listed = demo_rider_tables[i];
        int s = i + 1;
        rider_state* rider = create_rider_state(
            current_bike_name(listed.bike ? listed.bike : ghost_default_bike), s, listed.number,
            listed.rider_texture, listed.head_texture, listed.bike_texture, listed.wheel_texture);
        if (!rider)
            continue;
        rider_slots[s] = rider;
        load_engine_sound(&engine_sounds[s], rider, listed.bike_texture);
        set_rider_absent(rider);
        truncate_gate_times(rider, gates);
        listed.slot = s;
    }
}

void begin_next_attempt()
{
    rider_state* own = rider_slots[own_slot];
    int g0 = own->gates_passed;
    int g1 = rider_slots[ghost_slot] ? rider_slots[ghost_slot]->gates_passed : -1;
    close_demo_playback();
    record_demo_block(1);
    close_demo_recording();
    free_other_riders();
    if (gate_count == 0)
        return;
    stream* fast = stream_open(track_demo("fastlap.zrdemo").c_str(), "rb");
    bool had_fast_lap = fast != nullptr;
    stream_close(fast);
    last_lap_ticks = timed_lap(own);
    keep_best_lap(last_lap_ticks);
    // A lap that was not recorded whole (a full disk) would leave an older file, or a ghost that
    // stops half way.
    if (!demo.recording_cut && (!had_fast_lap || (g0 >= 0 && g0 > g1 && last_lap_ticks > 0)))
        keep_last_lap_as_fastest();
    open_demo_for_playback();
    int s = first_lap_entries - 1 > 0 ? first_lap_entries - 1 : 0;
    place_ghosts(s);
    // The ghost's lap starts now, from its first state: the next frame shows it there rather
    // than where its bike was made.
    play_demo_blocks();
    for (int g = ghost_slot; g < rider_slot_count; g++)
        if (rider_slots[g])
            apply_history_at_tick(g, race_tick);
    truncate_gate_times(own, s);
    if (gate_detector)
        gate_detector(own);
    open_demo_for_writing();
    record_demo_block(1);
    update_race_order();
}

} // namespace

void start_time_trial()
{
    close_demo_playback();
    record_demo_block(1);
    close_demo_recording();
    free_other_riders();
    rider_state* own = rider_slots[own_slot];
    if (!own || gate_count <= 0 || !gate_sequence)
        return;
    int i = first_lap_entries - 2 > 0 ? first_lap_entries - 2 : 0;
    int g = gate_sequence[i];
    if (g >= gate_no_segment)
        g -= gate_no_segment;
    if (g < 0 || g >= gate_count)
        return;
    const gate& start = gate_list[g];
    // The bike faces along the gate.
    float heading = std::atan2(-start.direction[0], -start.direction[2]);
    place_on_ground(own, start.position[0], start.position[2], heading);
    dJointGroupEmpty(contact_joint_group);
    truncate_gate_times(own, i);
    last_lap_ticks = 0;
    update_race_order();
}

void note_time_trial_laps()
{
    for (int s : {own_slot, ghost_slot})
        laps_before[s] = rider_slots[s] ? lap_and_gate(rider_slots[s]) : -1;
}

void finish_time_trial_step()
{
    if (laps_changed(ghost_slot))
        keep_best_lap(timed_lap(rider_slots[ghost_slot]));
    if (laps_changed(own_slot))
        begin_next_attempt();
}

// The world step in its fixed order, and the online tests of which remote riders take part.
#include "race/world_step.h"

#include "bike/attitude_control.h"
#include "bike/contact_joints.h"
#include "bike/object_contacts.h"
#include "bike/physics_world.h"
#include "bike/race_clock.h"
#include "bike/rider_contacts.h"
#include "bike/rider_controls.h"
#include "bike/rider_slots.h"
#include "bike/rider_state.h"
#include "bike/rider_step.h"
#include "bike/wheel_effects.h"
#include "bike/wheel_ruts.h"
#include "bike/wheel_settings.h"
#include "platform/log.h"
#include "platform/options.h"
#include "platform/worker_pool.h"
#include "race/auto_pilot.h"
#include "race/demo_files.h"
#include "race/game_state.h"
#include "race/gate_progress.h"
#include "race/line_target.h"
#include "race/net_client.h"
#include "race/race_order.h"
#include "race/state_history.h"
#include "race/time_trial.h"
#include "resources/console.h"
#include "resources/heap_sort.h"
#include "terrain/object_grid.h"
#include "terrain/particles.h"
#include "terrain/tick_length.h"
#include "terrain/track_objects.h"

#include <chrono>
#include <cmath>

int false_start_ticks = 0;
float start_frame_position[3];
float start_gate_lift[max_start_positions];
int time_trial_active = 0;
int best_lap_ticks = 0;
int last_lap_ticks = 0;
void (*gate_detector)(rider_state* rider) = track_gate_progress;
double world_step_split[3];

namespace {

constexpr float false_start_distance_squared = 9; // 3 ft
constexpr double false_start_penalty = 15;        // seconds after the drop
constexpr double gate_fall_rate = 8;              // lifts a second: down in 1/8 s
constexpr double gate_swing_seconds = 10;         // after the drop the gates are left alone
constexpr float raised_gate_angle = 0.58904862f;  // 3 pi / 16
constexpr int spectator_delay = 127;              // ticks a spectator sees the race late
constexpr int race_order_interval = 512;          // ticks between online race order updates
constexpr int shown_history_ticks = 128;          // hidden further from its states

// Per start place: the gate has waited its tick for a touch since it was raised.
bool start_gate_waited[max_start_positions];
// The gates have swung since they were raised: the race clock did not jump past their fall.
bool start_gates_swung = false;

double frame_speed(const rider_state* rider)
{
    const dReal* v = dBodyGetLinearVel(rider->frame);
    return std::sqrt(double(v[0]) * v[0] + double(v[1]) * v[1] + double(v[2]) * v[2]);
}

bool spectating() { return net_client.socket >= 0 && net_client.racing_slot == no_slot; }

rider_state* own_rider()
{
    int slot = net_client.client_slot;
    return slot >= 0 && slot < rider_slot_count ? rider_slots[slot] : nullptr;
}

// 1 when one of the rider's gates from max(1, passed - 3) to passed finds it off the course.
bool off_course_lately(const rider_state* rider)
{
    int passed = rider->gates_passed;
    for (int m = passed - 3 > 1 ? passed - 3 : 1; m <= passed; m++)
        if (is_off_course_at_gate(rider, m))
            return true;
    return false;
}

// The online contact test; the own slot skips the datagram age.
bool included_online(int k)
{
    rider_state* own = own_rider();
    if (!own)
        return true;
    if (k != net_client.client_slot &&
        double(race_tick - remote_rider_tables[k].newest_state_tick) * tick_length >= 1)
        return false;
    if (race_order_count > 1 &&
        double(race_tick - race_start_tick) * tick_length >= net_client.off_course_bias) {
        if (rider_finished(own) || own->gates_passed == 0 || off_course_lately(own))
            return true;
        rider_state* rider = rider_slots[k];
        return !(rider_finished(rider) || rider->gates_passed == 0 || off_course_lately(rider));
    }
    return true;
}

// What each rider of the list made on a worker thread, kept from tick to tick.
struct rider_contact_work {
    deferred_changes changes;
    object_pass_scratch scratch;
};
rider_contact_work contact_work[rider_slot_count];

void collide_objects_deferred(int i, void* context)
{
    rider_state* const* list = static_cast<rider_state* const*>(context);
    defer_changes_into(&contact_work[i].changes);
    collide_rider_objects(list[i], &contact_work[i].scratch);
    defer_changes_into(nullptr);
}

// Each rider's terrain and object contacts touch only its own records, so they are found on
// every thread; their joints and forces are then made here in slot order.
void collide_objects_of(rider_state* const* list, int count)
{
    if (pool_threads() == 1 || count < 2) {
        for (int i = 0; i < count; i++)
            collide_rider_objects(list[i]);
        return;
    }
    run_in_parallel(count, collide_objects_deferred, const_cast<rider_state**>(list));
    for (int i = 0; i < count; i++)
        make_deferred_changes(&contact_work[i].changes);
}

void collide_offline()
{
    rider_state* list[rider_slot_count];
    int count = 0;
    for (int s = 0; s < rider_slot_count; s++) {
        rider_state* rider = rider_slots[s];
        if (!rider)
            continue;
        if (slot_kind[s] == slot_history_driven) {
            skip_rider_contacts(rider);
            continue;
        }
        list[count++] = rider;
    }
    collide_objects_of(list, count);
    heap_sort(list, count, sizeof(rider_state*), compare_rider_speed);
    collide_rider_pairs(list, count);
}

void collide_online()
{
    rider_state* list[rider_slot_count];
    int count = 0;
    for (int s = 0; s < rider_slot_count; s++) {
        if (!rider_slots[s] || slot_kind[s] != slot_history_driven || !included_online(s))
            continue;
        list[count++] = rider_slots[s];
        skip_rider_contacts(rider_slots[s]);
    }
    rider_state* own = own_rider();
    if (!own)
        return;
    collide_rider_objects(own);
    if (net_client.racing_slot == no_slot)
        return;
    heap_sort(list, count, sizeof(rider_state*), compare_rider_speed);
    for (int i = 0; i < count; i++) {
        if (collide_riders(own, list[i], 1))
            toggle_rider_presence(list[i]);
        if (is_rider_present(list[i]))
            collide_rider_objects(list[i]);
    }
}

// The starting rider moves on by one every tick.
void emit_all_wheel_effects()
{
    int slots[rider_slot_count];
    int count = 0;
    for (int s = 0; s < rider_slot_count; s++)
        if (rider_slots[s])
            slots[count++] = s;
    for (int i = 0; i < count; i++) {
        int s = slots[(unsigned(race_tick) + unsigned(i)) % unsigned(count)];
        emit_wheel_effects(rider_slots[s], slot_kind[s] != slot_history_driven);
    }
}

// Online: a local rider that rolls before the drop rides with both brakes on until 15 s after it.
void apply_false_start_rule(rider_state* rider)
{
    if (false_start_ticks > 0) {
        false_start_ticks--;
        set_front_brake(rider, 1);
        set_rear_brake(rider, 1);
        set_back_up(rider, 0);
        set_clutch(rider, 0);
        set_throttle(rider, 0);
        set_sit_dab(rider, 1);
        return;
    }
    if (race_tick > race_start_tick)
        return;
    const dReal* p = dBodyGetPosition(rider->frame);
    float d[3];
    for (int i = 0; i < 3; i++)
        d[i] = float(p[i]) - start_frame_position[i];
    if (d[0] * d[0] + d[1] * d[1] + d[2] * d[2] < false_start_distance_squared)
        return;
    false_start_ticks = int(false_start_penalty / tick_length) + (race_start_tick - race_tick);
    console_print("15 second false start penalty");
}

void step_riders(bool online)
{
    for (int s = 0; s < rider_slot_count; s++) {
        rider_state* rider = rider_slots[s];
        if (!rider)
            continue;
        int kind = slot_kind[s];
        if (kind == slot_robot)
            run_auto_pilot(rider);
        if (online && kind == slot_history_driven)
            fade_rider_presence(rider);
        if (online && kind == slot_local_human)
            apply_false_start_rule(rider);
        step_rider(rider);
        if (gate_detector && (!online || kind == slot_local_human))
            gate_detector(rider);
    }
}

using split_clock = std::chrono::steady_clock;

void note_split(split_clock::time_point started, split_clock::time_point contacts_done,
    split_clock::time_point solver_done)
{
    world_step_split[0] += std::chrono::duration<double>(contacts_done - started).count();
    world_step_split[1] += std::chrono::duration<double>(solver_done - contacts_done).count();
    world_step_split[2] += std::chrono::duration<double>(split_clock::now() - solver_done).count();
}

// A raised gate leans back about its x axis by lift x 3 pi / 16.
void lean_start_gate(track_object* object, float lift)
{
    float o[9];
    ground_orientation_at(o, object->x, object->z, object->heading);
    float a = lift * raised_gate_angle;
    float c = std::cos(a), s = std::sin(a);
    const float r[9] = {1, 0, 0, 0, c, s, 0, -s, c};
    for (int i = 0; i < 3; i++)
        for (int j = 0; j < 3; j++)
            object->orientation[i * 3 + j] =
                o[i * 3] * r[j] + o[i * 3 + 1] * r[3 + j] + o[i * 3 + 2] * r[6 + j];
}

track_object* start_gate_object(int place)
{
    int index = start_positions[place].object_index;
    return index >= 0 && index < track_object_list.count ? get_track_object(index) : nullptr;
}

// It falls in 1/8 s once the race has started. A touched gate waits a tick, but only once: a
// raised gate holds the bikes at it, and a bike with the throttle open would touch it every
// tick and keep it up for good.
void swing_start_gates()
{
    int drop = race_start_tick + (spectating() ? spectator_delay : 0);
    if (double(race_tick) * tick_length > double(drop) * tick_length + gate_swing_seconds) {
        // A clock set past the fall (joining a race under way) finds them down, not raised
        // across the course for good.
        if (!start_gates_swung)
            lay_start_gates_down();
        return;
    }
    if (race_tick > drop)
        start_gates_swung = true;
    for (int p = 0; p < start_position_count; p++) {
        track_object* object = start_gate_object(p);
        if (!object || !(start_gate_lift[p] > 0))
            continue;
        if (race_tick > drop) {
            if (object->last_hit_tick == race_tick && !start_gate_waited[p]) {
                start_gate_waited[p] = true;
                continue;
            }
            float lift = start_gate_lift[p] - float(gate_fall_rate * tick_length);
            start_gate_lift[p] = lift > 0 ? lift : 0;
        }
        lean_start_gate(object, start_gate_lift[p]);
    }
}

} // namespace

int compare_rider_speed(const void* a, const void* b)
{
    double sa = frame_speed(*static_cast<rider_state* const*>(a));
    double sb = frame_speed(*static_cast<rider_state* const*>(b));
    return sa < sb ? 1 : (sa > sb ? -1 : 0);
}

void step_world()
{
    // A replay that has run out of data stops with it, so its clock shows its end.
    if (demo_replay_ended())
        return;
    bool online = net_client.socket >= 0;
    if (time_trial_active)
        note_time_trial_laps();
    // A spectator sees the race about a second late.
    int history_tick = race_tick - (spectating() ? spectator_delay : 0);
    for (int s = 0; s < rider_slot_count; s++)
        if (rider_slots[s] && slot_kind[s] == slot_history_driven)
            apply_history_at_tick(s, history_tick);
    auto started = split_clock::now();
    if (online)
        collide_online();
    else
        collide_offline();
    auto contacts_done = split_clock::now();
    emit_all_wheel_effects();
    // With ODE's own threads stepping islands at once the results differ from run to run, so the
    // solver stays on this thread.
    dWorldStep(physics_world, tick_length);
    dJointGroupEmpty(contact_joint_group);
    auto solver_done = split_clock::now();
    if (erode_strength > 0)
        for (int s = 0; s < rider_slot_count; s++)
            if (rider_slots[s] && slot_kind[s] != slot_history_driven)
                press_wheel_ruts(rider_slots[s]);
    step_riders(online);
    note_split(started, contacts_done, solver_done);
    step_particles();
    swing_start_gates();
    race_tick += 1;
    if (online && race_tick % race_order_interval == race_order_interval - 1)
        update_race_order();
    record_demo_block(0);
    play_demo_blocks();
    if (time_trial_active)
        finish_time_trial_step();
}

int is_off_course_at_gate(const rider_state* rider, int g)
{
    // The latest of the three gates before g, and the earliest from g on.
    int before = -1;
    for (int n = g - 1; n >= g - 3 && n >= 0; n--) {
        int t = gate_time(rider, n);
        if (t != -1 && (before == -1 || t > before))
            before = t;
    }
    if (before == -1)
        before = race_start_tick;
    int after = -1;
    for (int n = g; n < rider->gates_passed; n++) {
        int t = gate_time(rider, n);
        if (t != -1 && (after == -1 || t < after))
            after = t;
    }
    if (after == -1)
        after = race_tick;
    double reference = -1;
    for (int i = 0; i < race_order_count && reference < 0; i++) {
        const rider_state* leader = rider_slots[race_order[i].slot];
        if (!leader || leader->gates_passed <= g)
            return 0;
        int t0 = gate_time(leader, g - 1), t1 = gate_time(leader, g);
        if (t0 != -1 && t1 != -1)
            reference = double(t1 - t0) * tick_length;
    }
    if (reference < 0)
        return 0;
    return double(before) * tick_length + reference * net_client.off_course_scale +
        net_client.off_course_bias <=
        double(after) * tick_length;
}

int should_skip_history_rider(int slot)
{
    if (slot < 0 || slot >= rider_slot_count || !rider_slots[slot])
        return 1;
    int kind = slot_kind[slot];
    if (spectating() && kind == slot_local_human && slot != watched_slot)
        return 1;
    if (kind != slot_history_driven)
        return 0;
    // Without states within a second of race_tick the rider is not shown.
    int older, newer;
    int now = race_tick > 0 ? race_tick : 0;
    if (!find_history_pair(slot, now, &older, &newer))
        return 1;
    if ((long long)race_tick < (long long)state_history.tick[slot][older] - shown_history_ticks ||
        (long long)race_tick > (long long)state_history.tick[slot][newer] + shown_history_ticks)
        return 1;
    if (!own_rider())
        return 0;
    return included_online(slot) ? 0 : 1;
}

void start_physics_threads()
{
    int fallback = default_pool_threads();
    int threads = get_option_int("physics-threads", fallback);
    if (threads < 1 || threads > max_pool_threads) {
        log_printf("Bad physics-threads %d, using %d\n", threads, fallback);
        threads = fallback;
    }
    log_printf("Physics threads: %d\n", start_worker_pool(threads));
}

void stop_physics_threads()
{
    stop_worker_pool();
    for (rider_contact_work& work : contact_work) {
        free_object_pass_scratch(&work.scratch);
        work.changes = {};
    }
}

void lay_start_gates_down()
{
    start_gates_swung = true;
    for (int p = 0; p < max_start_positions; p++)
        start_gate_lift[p] = 0;
    for (int p = 0; p < start_position_count; p++)
        if (track_object* object = start_gate_object(p))
            lean_start_gate(object, 0);
}

void raise_start_gates()
{
    for (int p = 0; p < max_start_positions; p++) {
        start_gate_lift[p] = 1;
        start_gate_waited[p] = false;
    }
    start_gates_swung = false;
    for (int p = 0; p < start_position_count; p++) {
        if (track_object* object = start_gate_object(p)) {
            lean_start_gate(object, 1);
            object->last_hit_tick = -1;
        }
    }
}

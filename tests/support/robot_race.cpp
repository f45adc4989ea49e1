// The robot race fixture.
#include "support/robot_race.h"

#include "bike/personality.h"
#include "bike/rider_contacts.h"
#include "bike/rider_placement.h"
#include "bike/rider_state.h"
#include "bike/rider_step.h"
#include "bike/wheel_effects.h"
#include "race/auto_pilot.h"
#include "race/game_state.h"
#include "race/gate_progress.h"
#include "race/line_files.h"
#include "race/line_library.h"
#include "race/race_order.h"
#include "race/route_planning.h"
#include "resources/heap_sort.h"
#include "support/world_step.h"
#include "terrain/terrain_data.h"
#include "terrain/timing_gates.h"
#include "terrain/track_loader.h"

#include <cmath>

void robot_race_test::SetUp()
{
    physics_test::SetUp();
    // load_track works on these globals, so both are set before it, with the physics base already
    // up.
    active_terrain = &terrain_record;
    track_folder = "tracks/riverside";
    ASSERT_EQ(load_track(), 1);
}

void robot_race_test::TearDown()
{
    for (int s = 0; s < rider_slot_count; s++) {
        // riders holds the same pointers as the slots, so each record is freed here once and the
        // later clear only drops the copies. This happens before the track and the physics go.
        if (rider_slots[s])
            free_rider_state(rider_slots[s]);
        rider_slots[s] = nullptr;
        slot_kind[s] = 0;
    }
    riders.clear();
    free_track();
    track_folder = nullptr;
    line_skill = -1;
    race_tick = race_start_tick = 0;
    race_order_count = 0;
    results_written = 0;
    physics_test::TearDown();
}

void robot_race_test::start_race(
    int count, int skill, int laps, const char* personality, int start_tick)
{
    load_line_file(skill);
    prune_line_library();
    plan_lap_routes();
    // A pick far in the past keeps any line from looking recently used when the race starts at
    // tick 0.
    for (int i = 0; i < line_segment_count * line_slots_per_segment; i++)
        line_library[i].last_picked = -1000000;
    race_tick = 0;
    race_start_tick = start_tick;
    race_laps = laps;
    results_written = 0;
    int n = start_position_count;
    for (int s = 0; s < count; s++) {
        rider_state* r = create_rider_state("crf250", s, "1", nullptr, nullptr, nullptr, nullptr);
        const start_position& start = start_positions[s % n];
        // When there are more riders than start positions, the next ones share a position 10 units
        // further along its heading. With 4 positions, rider 0 is moved 0.625 units and rider 4,
        // where s / n is 1, 10.625.
        float a = start.heading, q = (float)(s / n) + 1.0f / 16;
        float x = start.position[0] + 10 * q * std::sin(a),
              z = start.position[2] + 10 * q * std::cos(a);
        float sp = active_terrain->sample_spacing;
        int dim = active_terrain->dim;
        // Clamped so that a start near the edge still reads a height inside the grid.
        int col = std::min(std::max((int)(x / sp), 0), dim - 1),
            row = std::min(std::max((int)(z / sp), 0), dim - 1);
        float h = active_terrain->heights[row * dim + col];
        // Each try starts from a reset record and is 0.25 higher, until the bike no longer touches
        // the ground.
        for (;;) {
            reset_rider_state(r);
            rotate_rider(r, 0, 1, 0, a);
            move_rider(r, x, h, z);
            if (!collide_rider_terrain(r))
                break;
            h += 0.25f;
        }
        // Drops the contact joints that failed tries made, which would otherwise act in the first
        // world step.
        dJointGroupEmpty(contact_joint_group);
        set_rider_present(r);
        set_personality(r, personality);
        rider_slots[s] = r;
        slot_kind[s] = slot_robot;
        riders.push_back(r);
    }
    update_race_order();
}

void robot_race_test::step()
{
    // The copy is sorted by speed, so riders itself keeps its slot order.
    std::vector<rider_state*> order = riders;
    for (rider_state* r : riders)
        collide_rider_terrain(r);
    heap_sort(order.data(), (int)order.size(), sizeof(rider_state*), compare_rider_speed);
    collide_rider_pairs(order.data(), (int)order.size());
    int n = (int)riders.size();
    // The first rider served moves on each tick: with 3 riders at tick 4 the order is 1, 2, 0.
    for (int i = 0; i < n; i++)
        emit_wheel_effects(riders[(race_tick + i) % n], 1);
    // The contacts gathered above act in this one step and are then emptied, or they would pile up
    // into the next tick.
    dWorldStep(physics_world, tick_length);
    dJointGroupEmpty(contact_joint_group);
    for (rider_state* r : riders) {
        run_auto_pilot(r);
        step_rider(r);
        track_gate_progress(r);
    }
    race_tick++;
}

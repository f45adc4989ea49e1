// The sample race fixture.
#include "support/sample_race.h"

#include "bike/physics_world.h"
#include "bike/race_clock.h"
#include "bike/rider_state.h"
#include "race/line_library.h"
#include "race/race_order.h"
#include "race/race_restart.h"
#include "race/settings.h"
#include "race/track_discovery.h"
#include "support/data_folders_fixture.h"
#include "terrain/particles.h"
#include "terrain/terrain_data.h"
#include "terrain/track_loader.h"

#include <ode/ode.h>

// Brings up ODE, the physics world and the track list for a test, then takes them down in the
// opposite direction. SetUp chooses a track by name, restart passes the lineup to restart_race,
// and launch_rider can then give a placed rider its speed. TearDown frees the riders while the
// physics world still exists and closes ODE last.
void free_slot_riders()
{
    for (int s = 0; s < rider_slot_count; s++) {
        if (rider_slots[s])
            free_rider_state(rider_slots[s]);
        rider_slots[s] = nullptr;
        slot_kind[s] = slot_history_driven;
    }
    race_order_count = 0;
}

void launch_rider(rider_state* r, float speed)
{
    dVector3 forward;
    dBodyVectorToWorld(r->frame, 0, 0, -1, forward);
    for (dBodyID body : {r->frame, r->front_wheel, r->rear_wheel, r->fork_upper, r->fork_lower,
             r->swingarm, r->rider})
        dBodySetLinearVel(body, speed * forward[0], speed * forward[1], speed * forward[2]);
    for (const wheel_contact* w : {&r->front_contact, &r->rear_contact}) {
        dVector3 spin;
        // Forward is the frame's -z, so a rolling wheel turns negatively about x: at 30 ft/s with
        // a torus plus tube radius of 1 ft the spin is -30 rad/s.
        dBodyVectorToWorld(r->frame, -speed / (w->torus_radius + w->tube_radius), 0, 0, spin);
        dBodySetAngularVel(w->body, spin[0], spin[1], spin[2]);
    }
}

void sample_race_test::SetUp()
{
    use_game_data_folders();
    dInitODE2(0);
    create_physics_world();
    active_terrain = &terrain_record;
    ASSERT_GT(discover_tracks(), 0);
    ASSERT_TRUE(set_choice_by_name(&track_choice, "Riverside MX"));
    race_tick = 0;
    watched_slot = 0;
}

void sample_race_test::TearDown()
{
    free_slot_riders();
    if (track_folder)
        free_track();
    free_line_library();
    track_folder = nullptr;
    reset_particles();
    free_discovery_lists();
    destroy_physics_world();
    dCloseODE();
}

void sample_race_test::restart(std::initializer_list<std::pair<int, int>> codes, int laps)
{
    // Codes of an earlier restart are cleared, so a gate the caller leaves out gets 0. A gate
    // given twice keeps its last code, and gates must lie below rider_slot_count.
    lineup_codes.fill(0);
    for (auto [gate, code] : codes)
        lineup_codes[size_t(gate)] = code;
    restart_race(lineup_codes.data(), 0, 0, 0, laps, 0);
}

// Robots racing on the sample track.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "bike/rider_state.h"
#include "race/game_state.h"
#include "race/race_order.h"
#include "support/robot_race.h"

namespace {

TEST_F(robot_race_test, Experiment)
{
    int count = getenv("ROBOTS") ? atoi(getenv("ROBOTS")) : 1;
    int skill = getenv("SKILL") ? atoi(getenv("SKILL")) : 0;
    int seconds = getenv("SECONDS") ? atoi(getenv("SECONDS")) : 90;
    start_race(count, skill, 3, getenv("WHO") ? getenv("WHO") : "alder", 1792);
    int last_passed[160] = {};
    for (int t = 0; t < seconds * 128; t++) {
        step();
        for (int i = 0; i < count; i++) {
            rider_state* r = riders[i];
            const dReal* p = dBodyGetPosition(r->frame);
            const dReal* v = dBodyGetLinearVel(r->frame);
            if (r->gates_passed != last_passed[i] && getenv("GATES")) {
                printf("t=%.2f rider %d gate %d at (%.0f %.0f)\n", race_tick / 128.0, i,
                    r->gates_passed, p[0], p[2]);
                last_passed[i] = r->gates_passed;
            }
            if (t % 128 == 0 && i == 0 && getenv("TRACE"))
                printf("  t=%.0f pos (%.1f %.1f %.1f) v %.1f target %d/%d rec %d thr %.2f br %.2f "
                       "st %.2f tilt %.2f bail %d vt %.1f gear %d\n",
                    race_tick / 128.0, p[0], p[1], p[2],
                    std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]), r->path_index,
                    r->path.count, r->recovery_count, r->throttle, r->front_brake, r->steer,
                    body_tilt_angle(r->frame), r->bail_timer, r->target_speed, r->gear);
            ASSERT_TRUE(std::isfinite(p[0]));
        }
    }
    for (int i = 0; i < count; i++) {
        rider_state* r = riders[i];
        printf("rider %d: passed %d laps %d:", i, r->gates_passed, lap_and_gate(r));
        for (int l = 1; l <= lap_and_gate(r); l++)
            printf(" %.1f", lap_time(r, l));
        printf(" bails %d\n", r->bail_count);
    }
}

} // namespace

// The world step's results on full fields, pinned as digests of every rider's bodies and contact
// records after a number of ticks: the benchmark's pile-up and spread fields on the sample track,
// on one thread and on pools of 2 and 14. A change that only makes the step faster keeps every
// digest; one that moves any body by a bit anywhere changes them. The digests were taken with
// this build's compiler and ODE; after an upgrade of either, take them again from a build whose
// behaviour is known and check that every thread count still agrees.
#include <gtest/gtest.h>

#include <cinttypes>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include <ode/ode.h>

#include "bike/packed_rider_state.h"
#include "bike/race_clock.h"
#include "bike/rider_state.h"
#include "platform/worker_pool.h"
#include "race/game_state.h"
#include "race/line_files.h"
#include "race/race_restart.h"
#include "race/world_step.h"
#include "support/sample_race.h"
#include "support/saved_value.h"
#include "terrain/particles.h"
#include "tools/rider_fields.h"

namespace {

uint64_t fold(uint64_t hash, const void* data, size_t size)
{
    const unsigned char* bytes = static_cast<const unsigned char*>(data);
    for (size_t i = 0; i < size; i++)
        hash = (hash ^ bytes[i]) * 1099511628211ull;
    return hash;
}

// Each rider's packed state, every body's pose and velocities, both wheels' contact records
// with their joint feedback, and the marks the contacts leave.
uint64_t field_digest(const std::vector<rider_state*>& riders)
{
    uint64_t hash = 14695981039346656037ull;
    for (const rider_state* r : riders) {
        packed_rider_state packed;
        pack_rider_state(r, &packed);
        hash = fold(hash, packed.bytes, sizeof packed.bytes);
        for (dBodyID b : {r->frame, r->front_wheel, r->rear_wheel, r->fork_upper, r->fork_lower,
                 r->swingarm, r->rider}) {
            hash = fold(hash, dBodyGetPosition(b), 3 * sizeof(dReal));
            hash = fold(hash, dBodyGetQuaternion(b), 4 * sizeof(dReal));
            hash = fold(hash, dBodyGetLinearVel(b), 3 * sizeof(dReal));
            hash = fold(hash, dBodyGetAngularVel(b), 3 * sizeof(dReal));
        }
        for (const wheel_contact* w : {&r->front_contact, &r->rear_contact}) {
            hash = fold(hash, w->contact_point, sizeof w->contact_point);
            hash = fold(hash, w->contact_velocity, sizeof w->contact_velocity);
            hash = fold(hash, w->normal, sizeof w->normal);
            hash = fold(hash, &w->depth, sizeof w->depth);
            hash = fold(hash, &w->feedback, sizeof w->feedback);
        }
        const int marks[] = {
            r->bail_timer, r->bail_count, r->mishap, r->last_contact_tick, r->first_contact_tick};
        hash = fold(hash, marks, sizeof marks);
        hash = fold(hash, &r->contact_counter, sizeof r->contact_counter);
    }
    return hash;
}

struct checkpoint {
    int tick;
    uint64_t digest;
};

class field_digest_test : public sample_race_test {
  protected:
    void SetUp() override
    {
        sample_race_test::SetUp();
        // The track as a race loads it; the field then stands where the benchmark puts it, with
        // the gates dropped at once and no lines to turn a fallen rider toward.
        restart({{0, lineup_human}});
        free_slot_riders();
        race_tick = 0;
        race_start_tick = 0;
        clear_line_library();
        reset_particles();
    }
    void TearDown() override
    {
        stop_worker_pool();
        sample_race_test::TearDown();
    }

    // Rides the field from its first tick on a pool of the given size and says, for each
    // checkpoint, whether its digest came out; returns how many riders touched another.
    int ride(bool pile_up, int threads, const std::vector<checkpoint>& checkpoints)
    {
        race_tick = 0;
        reset_particles();
        EXPECT_EQ(start_worker_pool(threads), threads);
        std::vector<rider_state*> riders = seat_rider_field(160, pile_up);
        int tick = 0;
        for (const checkpoint& c : checkpoints) {
            for (; tick < c.tick; tick++) {
                set_rider_field_controls(riders, pile_up);
                step_world();
            }
            uint64_t digest = field_digest(riders);
            char text[32];
            snprintf(text, sizeof text, "0x%016" PRIx64, digest);
            EXPECT_EQ(digest, c.digest)
                << threads << " threads, " << (pile_up ? "pile-up" : "spread") << " at tick "
                << c.tick << ": " << text;
        }
        int touching = 0;
        for (const rider_state* r : riders)
            touching += r->first_contact_tick >= 0;
        free_rider_field(&riders);
        stop_worker_pool();
        return touching;
    }

    saved_value<int> saved_start_tick{race_start_tick};
};

TEST_F(field_digest_test, pile_up_rides_as_pinned_on_every_pool)
{
    const std::vector<checkpoint> checkpoints = {
        {224, 0xf215b4e0af257094ull},
        {528, 0xabfa5c475468e326ull},
    };
    for (int threads : {1, 2, 14}) {
        SCOPED_TRACE(threads);
        // Nearly the whole field gets tangled up.
        EXPECT_GT(ride(true, threads, checkpoints), 150);
    }
}

// By tick 400 a rider of the spread field is tethered back to its bike. The plain build's
// compiler (GCC 12's vectoriser at -O2) keeps two coordinates of a tether's point in double where
// the source rounds them to single precision, as the sanitizer build does; so from there on each
// build has a digest of its own.
#if defined(__SANITIZE_ADDRESS__)
constexpr uint64_t spread_digest_at_400 = 0x30069495b0c5bf15ull;
#else
constexpr uint64_t spread_digest_at_400 = 0xb9ff1b07a470e9f5ull;
#endif

TEST_F(field_digest_test, spread_field_rides_as_pinned_on_every_pool)
{
    const std::vector<checkpoint> checkpoints = {
        {128, 0xab62f4f8a05239bbull},
        {400, spread_digest_at_400},
    };
    for (int threads : {1, 2, 14}) {
        SCOPED_TRACE(threads);
        // Riders catch the one ahead here and there.
        EXPECT_GT(ride(false, threads, checkpoints), 10);
    }
}

} // namespace

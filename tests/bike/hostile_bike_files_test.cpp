// The bike's files cut, flipped and given huge, negative and non-finite numbers, and packed
// states of arbitrary bytes applied to a rider: every loader refuses or keeps finite, bounded
// values, and never crashes or reads out of bounds.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>
#include <vector>

#include <ode/ode.h>

#include "bike/engine_sound.h"
#include "bike/packed_rider_state.h"
#include "bike/rider_placement.h"
#include "bike/rider_pose.h"
#include "bike/rider_state.h"
#include "bike/sound_table.h"
#include "support/bare_rider.h"
#include "support/data_folders_fixture.h"
#include "support/hostile_bytes.h"
#include "support/physics_fixture.h"
#include "support/rider_fixture.h"
#include "support/terrain_fixture.h"
#include "terrain/collision_shape.h"

namespace {

// The slash is joined to TARNEL_DATA_DIR as adjacent string literals, so the macro has to expand
// to a quoted string.
std::string data_file(const char* name)
{
    return read_test_file(std::string(TARNEL_DATA_DIR "/") + name);
}

// A null table counts as a refusal and passes. The ASSERT checks leave just this helper, so a
// caller that wants to stop has to ask HasFatalFailure itself.
void expect_sane_table(const sound_table* table)
{
    if (!table)
        return;
    ASSERT_GT(table->rows, 0);
    ASSERT_GT(table->columns, 0);
    // The product is taken in 64 bits because two huge counts could wrap an int and slip under the
    // limit. Once this holds, the int product in the loop below cannot overflow.
    ASSERT_LE((int64_t)table->rows * table->columns, 1 << 16);
    for (int i = 0; i < table->rows * table->columns; i++) {
        const sound_table_cell& cell = table->cells[i];
        ASSERT_GE(cell.cycle_count, 1);
        ASSERT_GT(cell.sample_length, 0);
        EXPECT_TRUE(std::isfinite(cell.row_value));
        EXPECT_TRUE(std::isfinite(cell.column_value));
        // Each remap entry has to name an existing cycle, from 0 to cycle_count - 1. A remap_count
        // of zero or less runs no checks.
        for (int r = 0; r < cell.remap_count; r++) {
            ASSERT_GE(cell.remap[r], 0);
            ASSERT_LT(cell.remap[r], cell.cycle_count);
        }
    }
}

TEST(HostileBikeFiles, ShapesProfilesAndSoundTables)
{
    test_folders folders = use_game_data_folders();
    int serial = 0;
    // Caches keep every name for the run, so each variant gets a name of its own.
    auto fresh = [&](const char* suffix) {
        // The counter is shared by the loops that call this, so the sound tables carry on from the
        // number where the shapes stopped and no name comes back.
        return folders.user + "v" + std::to_string(serial++) + suffix;
    };

    for (const std::string& bytes : hostile_variants(data_file("front_wheel.shp"), 1, 400, true)) {
        std::string name = fresh(".shp");
        write_test_file(name, bytes);
        const collision_shape* shape = read_shape_file(name.c_str());
        if (!shape)
            continue;
        ASSERT_GE(shape->count, 0);
        // The count is held to the array's size before the loop uses it as an index. A failed
        // ASSERT here ends the test instead of reading past the spheres.
        ASSERT_LE(shape->count, max_shape_spheres);
        for (int i = 0; i < shape->count; i++) {
            const shape_sphere& s = shape->spheres[i];
            for (float value : {s.x, s.y, s.z, s.radius, s.friction, s.stiffness, s.damping})
                ASSERT_TRUE(std::isfinite(value));
        }
        ASSERT_TRUE(std::isfinite(shape->radius));
    }

    for (const std::string& bytes :
        hostile_variants(data_file("sounds/four_stroke.soundtable"), 2, 400, true)) {
        std::string name = fresh(".soundtable");
        write_test_file(name, bytes);
        expect_sane_table(find_sound_table(name.c_str()));
        if (testing::Test::HasFatalFailure())
            return;
    }

    // One object takes each profile in turn, so a load also has to cope with what the previous
    // variant left behind.
    static engine_sound sound;
    for (const std::string& bytes :
        hostile_variants(data_file("default450f.braap"), 3, 400, true)) {
        // Here each variant overwrites the same file, unlike the two loops above, which need a
        // fresh name each time.
        write_test_file(folders.user + "bike.braap", bytes);
        bare_rider rider("450f");
        load_engine_sound(&sound, rider.rider.get(), "@bike.png");
        const engine_profile& p = sound.profile;
        // A damaged profile may not leave the bike without a table: null, accepted from
        // find_sound_table above, is a failure here.
        ASSERT_NE(p.table, nullptr);
        expect_sane_table(p.table);
        for (float value : {p.firings_per_revolution, p.low_torque, p.high_torque, p.minimum_rpm})
            EXPECT_TRUE(std::isfinite(value));
        for (int i = 0; i < p.bias_count; i++)
            EXPECT_TRUE(std::isfinite(p.bias[i]));
        for (int i = 0; i < p.scale_count; i++)
            EXPECT_TRUE(std::isfinite(p.scale[i]));
        // At least one bias value must remain, whereas an empty scale list is allowed.
        ASSERT_GE(p.bias_count, 1);
        ASSERT_LE(p.bias_count, max_profile_values);
        ASSERT_GE(p.scale_count, 0);
        ASSERT_LE(p.scale_count, max_profile_values);
        for (int i = 0; i < pipe_bands; i++)
            EXPECT_TRUE(std::isfinite(p.tap_gains[i]));
    }
}

// SetUp calls physics_test's version by name, then builds its own ground and rider. The rider is
// not reset between rounds of the test, so each state lands on whatever pose the last one left.
class hostile_packed_states : public one_rider_test {
  protected:
    void SetUp() override
    {
        physics_test::SetUp();
        make_ground(6, 4.0f);
        make_rider("7");
    }
};

TEST_F(hostile_packed_states, ArbitraryBytesPlaceTheRiderFinite)
{
    // The fixed seed makes a failing k fail again with the same bytes.
    std::mt19937 random(39);
    packed_rider_state states[3];
    for (int k = 0; k < 1000; k++) {
        SCOPED_TRACE(k);
        // Of five rounds one is all ones, one all zeros and three random, so the ends of each
        // field's range are sure to be met.
        for (packed_rider_state& s : states)
            for (unsigned char& b : s.bytes)
                b = k % 5 == 0 ? 0xFF : k % 5 == 1 ? 0 : (unsigned char)random();
        // Odd rounds are read as version 4 and even ones as the next version. As 2 and 5 share no
        // factor, each fill meets both: all ones at k = 0 and k = 5, zeros at k = 1 and k = 6.
        int version = k % 2 ? packed_state_v4 : packed_state_v4 + 1;
        // This gives -1 to 3, so the time between the states can also be zero or negative.
        int ticks = (int)(random() % 5) - 1;
        apply_rider_state(rider, &states[0], &states[1], &states[2], ticks, version);
        dBodyID bodies[rider_body_count];
        get_rider_bodies(rider, bodies);
        for (dBodyID body : bodies) {
            const dReal* p = dBodyGetPosition(body);
            const dReal* q = dBodyGetQuaternion(body);
            const dReal* v = dBodyGetLinearVel(body);
            const dReal* w = dBodyGetAngularVel(body);
            for (int i = 0; i < 3; i++)
                ASSERT_TRUE(std::isfinite(p[i]) && std::isfinite(v[i]) && std::isfinite(w[i]));
            for (int i = 0; i < 4; i++)
                ASSERT_TRUE(std::isfinite(q[i]));
        }
        // Packing the resulting pose and reading the gear byte just have to run; their results are
        // not compared.
        packed_rider_state again;
        pack_rider_state(rider, &again);
        packed_gear_byte(&states[0], version);
    }
}

} // namespace

// The orbit view's eye behind the watched bike: where it stands, its look without roll, and
// what it does when the bike gives no horizontal direction.
#include <gtest/gtest.h>

#include <cmath>

#include "bike/rider_accessors.h"
#include "bike/rider_state.h"
#include "presentation/orbit_view.h"
#include "race/race_restart.h"
#include "race/settings.h"
#include "support/sample_race.h"

namespace {

class orbit_view_test : public sample_race_test {
  protected:
    void set_frame_rotation(const dReal r[12])
    {
        dBodySetRotation(rider_slots[0]->frame, r);
        dBodySetLinearVel(rider_slots[0]->frame, 0, 0, 0);
    }
};

bool finite(const float* v, int n)
{
    for (int i = 0; i < n; i++)
        if (!std::isfinite(v[i]))
            return false;
    return true;
}

TEST_F(orbit_view_test, the_eye_trails_the_bike_at_the_set_distance_looking_at_it_level)
{
    restart({{0, lineup_human}});
    float eye[3], rotation[9];
    orbit_eye(rider_slots[0], 1, eye, rotation);
    ASSERT_TRUE(finite(eye, 3) && finite(rotation, 9));
    const dReal* f = dBodyGetPosition(rider_slots[0]->frame);
    float dx = eye[0] - float(f[0]), dz = eye[2] - float(f[2]);
    EXPECT_NEAR(std::sqrt(dx * dx + dz * dz), third_person_distance_slider.value, 0.6);
    EXPECT_GT(eye[1], float(f[1]));
    EXPECT_EQ(rotation[3], 0.0f); // the side axis is level: no roll
    // Behind the bike: its forward axis (minus its z) points away from the eye.
    const dReal* r = dBodyGetRotation(rider_slots[0]->frame);
    EXPECT_LT(-(float(r[2]) * dx + float(r[10]) * dz), 0);
}

TEST_F(orbit_view_test, a_bike_facing_straight_up_keeps_the_last_good_direction)
{
    restart({{0, lineup_human}});
    float before[3], eye[3], rotation[9];
    orbit_eye(rider_slots[0], 1, before, rotation);
    dVector3 t;
    dBodyGetRelPointPos(rider_slots[0]->frame, 0, 2.52, 0.52, t);
    float behind[3] = {before[0] - float(t[0]), 0, before[2] - float(t[2])};
    // Its z axis vertical: no forward direction on the ground.
    const dReal up[12] = {1, 0, 0, 0, 0, 0, -1, 0, 0, 1, 0, 0};
    for (int rigid : {choice_no, choice_yes}) {
        rigid_camera_choice.current = rigid;
        set_frame_rotation(up);
        orbit_eye(rider_slots[0], 1, eye, rotation);
        ASSERT_TRUE(finite(eye, 3) && finite(rotation, 9)) << rigid;
        dBodyGetRelPointPos(rider_slots[0]->frame, 0, 2.52, 0.52, t);
        float now[3] = {eye[0] - float(t[0]), 0, eye[2] - float(t[2])};
        EXPECT_NEAR(now[0] * behind[2] - now[2] * behind[0], 0, 1e-2) << rigid;
        EXPECT_GT(now[0] * behind[0] + now[2] * behind[2], 0) << rigid;
    }
    rigid_camera_choice.current = choice_no;
}

TEST_F(orbit_view_test, another_riders_bike_is_circled_by_the_orbit_camera)
{
    restart({{0, lineup_robot}});
    orbit_camera = {0, 12, 5};
    float eye[3], rotation[9];
    orbit_eye(rider_slots[0], 0, eye, rotation);
    dVector3 t;
    dBodyGetRelPointPos(rider_slots[0]->frame, 0, 2.52, 0.52, t);
    EXPECT_NEAR(eye[0], float(t[0]), 1e-3);
    EXPECT_NEAR(eye[2], float(t[2]) + 12, 1e-3);
    EXPECT_GE(eye[1], float(t[1]) + 5 - 1e-3f);
}

} // namespace

// What is loaded follows the shader switch at load: the game data's normal and specular maps of
// a bike, the riding gear and a statue come only with the shaders on.
#include <gtest/gtest.h>

#include "bike/rider_state.h"
#include "platform/gl_caps.h"
#include "resources/shader_programs.h"
#include "support/gl_test_window.h"
#include "support/physics_fixture.h"
#include "support/terrain_fixture.h"
#include "support/track_fixture.h"
#include "terrain/track_objects.h"

namespace {

// Loads a bike with its rider, then a statue, once with shaders_on at 0 and once at 1, and
// compares which texture names come back nonzero. The fixture points the global active_terrain at
// its own ground for the test and resets the track lists before and after it.
class shader_loading_gl_test : public physics_test {
  protected:
    void SetUp() override
    {
        ASSERT_NE(test_gl_window(), nullptr);
        physics_test::SetUp();
        previous_terrain = active_terrain;
        active_terrain = ground.get();
        reset_track_lists();
    }
    void TearDown() override
    {
        // The lists are reset while ground is still the active terrain; the old pointer returns
        // before ground is destroyed with the fixture.
        reset_track_lists();
        active_terrain = previous_terrain;
        shaders_on = 0;
        physics_test::TearDown();
    }

    test_terrain ground{6, 2.0f};
    terrain_data* previous_terrain = nullptr;
};

} // namespace

TEST_F(shader_loading_gl_test, CompanionMapsFollowTheSwitch)
{
    for (int shaders = 0; shaders < 2; shaders++) {
        // Set ahead of both loads, which depend on it; the loop ends with it at 1, so TearDown
        // clears it.
        shaders_on = shaders;
        rider_state* r =
            create_rider_state("crf450(2013)", 0, "7", nullptr, nullptr, nullptr, nullptr);
        ASSERT_NE(r, nullptr);
        EXPECT_NE(r->bike_texture, 0u);
        const unsigned int maps[4] = {
            r->bike_normal_map, r->bike_specular_map, r->rider_normal_map, r->rider_specular_map};
        for (unsigned int map : maps)
            EXPECT_EQ(map != 0, shaders == 1) << shaders;
        if (shaders) {
            EXPECT_NE(r->bike_normal_map, r->bike_specular_map);
        }
        EXPECT_EQ(r->wheel_normal_map, 0u); // the wheels have none
        free_rider_state(r);

        // Nothing removes the statue within a pass, so the second pass adds another at the same
        // spot.
        const track_object* bale = get_track_object(
            add_statue(10, 0, 10, 0, "@haybale.qm", "@haybale.png", "@haybale.shp"));
        EXPECT_NE(bale->texture, 0u);
        EXPECT_EQ(bale->normal_map != 0, shaders == 1) << shaders;
        EXPECT_EQ(bale->specular_map != 0, shaders == 1) << shaders;
    }
}

// The sample track loaded with a GL context: its textures, sky, map and flare pictures, and the
// ground texture back end each Terrain Rendering Method asks for.
#include <gtest/gtest.h>

#include "platform/gl_caps.h"
#include "resources/track_lighting.h"
#include "support/data_folders_fixture.h"
#include "support/gl_test_window.h"
#include "support/texture_fixture.h"
#include "terrain/flaggers.h"
#include "terrain/terrain_data.h"
#include "terrain/terrain_settings.h"
#include "terrain/track_loader.h"
#include "terrain/track_objects.h"

namespace {

class track_loader_gl_test : public testing::Test {
  protected:
    void SetUp() override
    {
        ASSERT_NE(test_gl_window(), nullptr);
        use_game_data_folders();
        previous_terrain = active_terrain;
        active_terrain = &terrain_record;
    }
    void TearDown() override
    {
        if (track_folder)
            free_track();
        track_folder = nullptr;
        render_texture_method = 0;
        active_terrain = previous_terrain;
        // The track's pictures and models stay cached by name, where the next test's files
        // of the same names would not be read.
        empty_texture_caches();
        empty_model_cache();
        reset_track_lighting();
    }
    int load()
    {
        track_folder = "tracks/riverside";
        return load_track();
    }
    terrain_data* previous_terrain = nullptr;
};

TEST_F(track_loader_gl_test, PicturesOfTheTrackLoad)
{
    ASSERT_EQ(load(), 1);
    EXPECT_NE(map_texture, 0u);
    for (unsigned int sky : sky_textures)
        EXPECT_NE(sky, 0u);
    EXPECT_NE(sky_env, 0u);
    for (int i = 0; i < track_object_list.count; i++) {
        const track_object* o = get_track_object(i);
        EXPECT_NE(o->model, nullptr) << i;
        EXPECT_NE(o->texture, 0u) << i;
    }
    for (int i = first_track_billboard; i < billboard_list.count; i++)
        EXPECT_NE(get_billboard(i)->texture, 0u) << i;
    for (unsigned int t : race_start_stand.textures)
        EXPECT_NE(t, 0u);
    for (unsigned int t : race_lap_stand.textures)
        EXPECT_NE(t, 0u);
    const flare* flares = static_cast<const flare*>(flare_list.items);
    EXPECT_NE(flares[0].elements[0].texture, 0u);
}

TEST_F(track_loader_gl_test, RenderingMethodChoosesTheBackEnd)
{
    int direct = gl_caps.has_framebuffer_object ? 3 : 1;
    struct Case {
        int method, back_end;
    };
    const Case cases[] = {{0, 1}, {1, 2}, {2, direct}, {3, 2}, {4, direct}};
    for (const Case& c : cases) {
        if (track_folder)
            free_track();
        render_texture_method = c.method;
        ASSERT_EQ(load(), 1);
        EXPECT_EQ(terrain_record.back_end, c.back_end) << c.method;
    }
}

} // namespace

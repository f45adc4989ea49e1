// The ground GL fixture.
#include "support/ground_fixture.h"

#include "support/data_folders_fixture.h"
#include "support/gl_test_window.h"
#include "support/texture_fixture.h"
#include "terrain/ground_passes.h"
#include "terrain/terrain_files.h"
#include "terrain/terrain_settings.h"

const std::string sample_track_path = std::string(TARNEL_DATA_DIR) + "/tracks/riverside";

void ground_gl_test::SetUp()
{
    // Comes first because the steps below may need a current GL context; without a window SetUp
    // ends here.
    ASSERT_NE(ground_test_window(), nullptr);
    use_game_data_folders();
    empty_texture_caches();
    x1270_workaround = -1;
}

void ground_gl_test::TearDown()
{
    ground_mipmaps = 1;
    empty_texture_caches();
}

void ground_gl_test::load(test_terrain& t, int wish)
{
    // The two checks differ: the first wants the load to succeed, the second that the terrain did
    // not end up on another back end.
    ASSERT_EQ(load_terrain(t.get(), sample_track_path.c_str(), wish), 1);
    ASSERT_EQ(t->back_end, wish);
}

// The editor fixture.
#include "support/editor_fixture.h"

#include <cmath>
#include <cstring>

#include "editor/editor.h"
#include "resources/memory.h"
#include "terrain/terrain_data.h"

void editor_test::SetUp()
{
    track_records_test::SetUp();
    size_t bytes = 3 * (size_t)ground()->dim * ground()->dim;
    ground()->shading = (unsigned char*)xmalloc(bytes);
    for (size_t k = 0; k < bytes; k++)
        ground()->shading[k] = (unsigned char)(k * 7 % 251);
}

void editor_test::TearDown()
{
    free_editor();
    track_records_test::TearDown();
}

void editor_test::start_editor() { init_editor(nullptr, ground()); }

gradient make_test_gradient(float x0, float z0, float x1, float z1,
    std::initializer_list<std::tuple<float, float, int>> points)
{
    gradient g;
    init_gradient(&g, x0, z0, x1, z1);
    for (const auto& [distance, height, type] : points)
        append_profile_point(&g, distance, height, type);
    return g;
}

bool profile_is_sound(const gradient* g)
{
    const profile_point* p = profile_points(g);
    for (int k = 0; k < profile_point_count(g); k++) {
        if (!std::isfinite(p[k].distance) || !std::isfinite(p[k].height))
            return false;
        if (k > 0 && !(p[k].distance > p[k - 1].distance))
            return false;
        if (segment_types(g)[k] > segment_curve)
            return false;
    }
    return profile_point_count(g) == g->segment_types.count;
}

// The track records fixture.
#include "support/track_fixture.h"

#include "resources/track_lighting.h"
#include "terrain/flaggers.h"
#include "terrain/object_grid.h"
#include "terrain/terrain_data.h"
#include "terrain/timing_gates.h"
#include "terrain/track_loader.h"
#include "terrain/track_objects.h"

#include <cstdlib>

namespace {

// Gives a test empty track lists, an object grid and a small active terrain, and releases them
// afterwards. reset_track_lists frees old contents and starts the lists again, so it can also be
// called in the middle of a test; TearDown leaves them zeroed instead. Both own the objects'
// shapes, so a test must give each object a shape from malloc or null.
void start_list(growable_array* list, int element_size)
{
    free(list->items);
    init_growable_array(list, element_size);
}

void release_list(growable_array* list)
{
    free(list->items);
    *list = {};
}

} // namespace

void reset_track_lists()
{
    // Shapes go first, because start_list frees the items that point to them.
    for (int i = 0; i < track_object_list.count; i++)
        free(get_track_object(i)->shape);
    start_list(&track_object_list, sizeof(track_object));
    start_list(&billboard_list, sizeof(billboard));
    start_list(&billboard_sort_scratch, sizeof(int));
    start_list(&flagger_list, sizeof(flagger));
    first_track_object = first_track_billboard = 0;
}

void track_records_test::SetUp()
{
    folders = use_test_folders();
    // Levels 6 and spacing 2 make 129 samples a side and a world 256 wide.
    terrain = std::make_unique<test_terrain>(6, 2.0f);
    previous_terrain = active_terrain;
    active_terrain = terrain->get();
    reset_track_lists();
    reset_track_lighting();
    create_object_grid();
    // A string literal, so TearDown clears the pointer without freeing it.
    track_folder = "t";
}

void track_records_test::TearDown()
{
    for (int i = 0; i < track_object_list.count; i++)
        free(get_track_object(i)->shape);
    release_list(&track_object_list);
    release_list(&billboard_list);
    // Zeroing the list after the free lets a later start_list free a null pointer, which does
    // nothing.
    release_list(&billboard_sort_scratch);
    release_list(&flagger_list);
    free_object_grid();
    free_timing_gates();
    free_flares();
    start_position_count = 0;
    track_folder = nullptr;
    // The earlier terrain is put back before this one is destroyed, so active_terrain does not
    // point at a freed record.
    active_terrain = previous_terrain;
    terrain.reset();
}

void track_records_test::put(const std::string& name, const std::string& text)
{
    write_test_file(folders.data + name, text);
}

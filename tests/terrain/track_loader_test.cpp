// Loading whole tracks: the sample track in its fixed order, the track hash against one computed
// from the files themselves, reloading, a folder with terrain files only, and a failed load.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "resources/file_index.h"
#include "resources/ripemd160.h"
#include "resources/track_lighting.h"
#include "support/data_folders_fixture.h"
#include "terrain/collision_shape.h"
#include "terrain/flaggers.h"
#include "terrain/object_grid.h"
#include "terrain/particles.h"
#include "terrain/terrain_data.h"
#include "terrain/terrain_deform.h"
#include "terrain/timing_gates.h"
#include "terrain/track_cameras.h"
#include "terrain/track_loader.h"
#include "terrain/track_objects.h"

namespace {

// Loads whole tracks through load_track and checks the global lists, the terrain record and the
// track hash that result. A test sets the data folders, loads by folder name, and calls free_track
// before it loads another track. The expected hash is computed here from the files themselves, so
// both the choice of files and their order are tested. A second fixture works on a copy of the
// sample track, whose files can be changed, removed or broken. After such a change the file index
// has to be reset before the next load.
const std::string sample = std::string(TARNEL_DATA_DIR) + "/tracks/riverside/";
// The order counts: the hash runs over the files as one stream, so a swapped pair would give
// another result.
const char* const hashed_track_files[] = {
    "terrain.hf", "terrain.png", "texturelist", "tilemap", "tileinfo", "timing_gates", "statues"};
// The distinct shapes of the sample's objects, in the order the objects first name them.
const char* const sample_shapes[] = {"startgate.shp", "haybale.shp", "tree.shp"};

// Joins the files' bytes into one RIPEMD-160 digest, with no names or lengths between them. The 20
// raw bytes are returned with an explicit length, as a digest may contain zero bytes.
std::string hash_of(const std::vector<std::string>& paths)
{
    ripemd160_state state;
    ripemd160_init(&state);
    for (const std::string& path : paths) {
        std::string bytes = read_test_file(path);
        ripemd160_update(&state, bytes.data(), (int)bytes.size());
    }
    ripemd160_final(&state);
    return std::string((const char*)state.digest, 20);
}

// Raw bytes in the same form as hash_of returns, so the two compare directly.
std::string loaded_hash() { return std::string((const char*)track_hash, track_hash_size); }

// Makes terrain_record the active terrain for the length of a test and puts the earlier one back
// afterwards.
class track_loader_test : public testing::Test {
  protected:
    void SetUp() override
    {
        previous_terrain = active_terrain;
        active_terrain = &terrain_record;
    }
    void TearDown() override
    {
        // A set track_folder stands for a loaded track. A failed load sets it to null itself, so
        // there is nothing to free then.
        if (track_folder)
            free_track();
        track_folder = nullptr;
        active_terrain = previous_terrain;
    }
    // track_folder takes the pointer as it is, so the string must live as long as the loaded
    // track. The string literals passed here do.
    int load(const char* folder)
    {
        track_folder = folder;
        return load_track();
    }
    terrain_data* previous_terrain;
};

// The fixed numbers describe the sample track, so a change to its files may need a change here.
TEST_F(track_loader_test, SampleTrackLoadsWhole)
{
    use_game_data_folders();
    ASSERT_EQ(load("tracks/riverside"), 1);
    EXPECT_STREQ(track_display_name, "tracks/riverside");
    EXPECT_GT(terrain_record.dim, 0);
    EXPECT_EQ(gate_count, 9);
    EXPECT_EQ(first_lap_entries, 9);
    EXPECT_EQ(normal_lap_entries, 8);
    EXPECT_EQ(start_position_count, 24);
    // The start gates of the 24 start positions take objects 0 to 23, so the track's own objects
    // begin at 24.
    EXPECT_EQ(first_track_object, 24);
    EXPECT_GT(track_object_list.count, first_track_object);
    // Particles first, then the stands and flaggers, then the billboards file.
    for (int i = 0; i < particle_pool_size; i++)
        ASSERT_EQ(particle_pool[i].billboard_index, i);
    EXPECT_EQ(race_start_stand.billboard, particle_pool_size);
    EXPECT_EQ(race_lap_stand.billboard, particle_pool_size + 1);
    EXPECT_EQ(flagger_list.count, 3);
    // The two stands and three flaggers take one billboard each after the particles, so the
    // billboards file starts five places after the pool.
    EXPECT_EQ(first_track_billboard, particle_pool_size + 2 + 3);
    EXPECT_GT(billboard_list.count, first_track_billboard);
    // The scratch list holds two places per billboard, so it has to grow with the billboard list.
    EXPECT_EQ(billboard_sort_scratch.count, 2 * billboard_list.count);
    EXPECT_EQ(camera_list.count, 4);
    EXPECT_EQ(gate_camera[8], 0);
    EXPECT_EQ(flare_list.count, 1);
    EXPECT_FLOAT_EQ(track_lighting.far_plane, 3000);

    // Every object with a shape is in the grid, in the cell under it.
    for (int i = 0; i < track_object_list.count; i++) {
        const track_object* o = get_track_object(i);
        // A shape is present exactly when the object names one; a named shape that failed to load
        // would show here.
        ASSERT_EQ(o->shape != nullptr, o->shape_name != nullptr) << o->shape_name;
        if (!o->shape)
            continue;
        // The grid is stored row by row with 8 cells to a row, z choosing the row and x the cell
        // in it. Coordinates z 2 and x 3 give cell 2 * 8 + 3 = 19.
        const growable_array& cell =
            track_object_grid[object_grid_coordinate(o->z) * 8 + object_grid_coordinate(o->x)];
        const int* items = static_cast<const int*>(cell.items);
        EXPECT_NE(std::find(items, items + cell.count, i), items + cell.count) << i;
    }

    // First the track's own files, then each distinct shape once, however many objects use it.
    std::vector<std::string> files;
    for (const char* name : hashed_track_files)
        files.push_back(sample + name);
    for (const char* shape : sample_shapes)
        files.push_back(std::string(TARNEL_DATA_DIR) + "/" + shape);
    EXPECT_EQ(loaded_hash(), hash_of(files));
}

// An online race reloads a track that changed since it was loaded.
TEST_F(track_loader_test, HeightAndObjectChangesMarkTheTrackModifiedUntilItLoadsAgain)
{
    use_game_data_folders();
    ASSERT_EQ(load("tracks/riverside"), 1);
    EXPECT_EQ(terrain_record.modified, 0);
    add_statue(100, 0, 100, 0, nullptr, nullptr, nullptr);
    EXPECT_EQ(terrain_record.modified, 1);
    // Freeing and loading again must clear the mark. It also gives the height change below a clean
    // start, so that the mark can't be left over from the statue.
    free_track();
    ASSERT_EQ(load("tracks/riverside"), 1);
    EXPECT_EQ(terrain_record.modified, 0);
    deform_terrain(&terrain_record, 100, 100, 4, -0.5f);
    EXPECT_EQ(terrain_record.modified, 1);
}

// Folders and names are matched by index, and the wanted pair is second so that taking the first
// entry would fail. Without a match the folder itself is the display name, as the sample track
// test shows.
TEST_F(track_loader_test, DisplayNameComesFromTheTrackList)
{
    use_game_data_folders();
    const char* folders[] = {"elsewhere", "tracks/riverside"};
    const char* names[] = {"Elsewhere", "Riverside MX"};
    track_list = {folders, names, 2};
    ASSERT_EQ(load("tracks/riverside"), 1);
    // The two arrays are local to this test, so the global list must let go of them before it
    // ends.
    track_list = {nullptr, nullptr, 0};
    EXPECT_STREQ(track_display_name, "Riverside MX");
}

// Holds copies of the values and no pointers into the lists, so it stays valid after free_track.
// Floats are compared exactly, since the same files must give the same results.
struct track_snapshot {
    std::string hash;
    std::vector<float> objects, billboards, gates;
    int starts, cameras, flaggers;
};

// Flattens each list into one row of floats, so a missing entry or a changed order shows as well
// as a changed value.
track_snapshot take_snapshot()
{
    track_snapshot s;
    s.hash = loaded_hash();
    for (int i = 0; i < track_object_list.count; i++) {
        const track_object* o = get_track_object(i);
        // Orientation is nine floats, which makes 14 per object together with the five before
        // them.
        s.objects.insert(s.objects.end(), {o->x, o->y, o->z, o->heading, o->facing_distance});
        s.objects.insert(s.objects.end(), o->orientation, o->orientation + 9);
    }
    for (int i = 0; i < billboard_list.count; i++) {
        const billboard* b = get_billboard(i);
        s.billboards.insert(
            s.billboards.end(), {b->x, b->y, b->z, b->width, b->height, float(b->colour[0])});
    }
    for (int i = 0; i < gate_count; i++) {
        s.gates.insert(s.gates.end(), gate_list[i].position, gate_list[i].position + 3);
        s.gates.push_back(gate_list[i].radius);
    }
    s.starts = start_position_count;
    s.cameras = camera_list.count;
    s.flaggers = flagger_list.count;
    return s;
}

// Finds state that leaks from one load into the next, such as entries added to a list that wasn't
// emptied or an index into a released one.
TEST_F(track_loader_test, LoadingTwiceGivesTheSameState)
{
    use_game_data_folders();
    ASSERT_EQ(load("tracks/riverside"), 1);
    track_snapshot first = take_snapshot();
    // These three make sure that there is something to clear; otherwise the checks after
    // free_track would pass on values that were never set.
    ASSERT_GT(start_position_count, 0);
    ASSERT_GE(race_start_stand.billboard, 0);
    ASSERT_GE(race_lap_stand.billboard, 0);
    free_track();
    // Nothing is left pointing into the released lists.
    EXPECT_EQ(start_position_count, 0);
    // -1 means no billboard, as 0 is a valid index.
    EXPECT_EQ(race_start_stand.billboard, -1);
    EXPECT_EQ(race_lap_stand.billboard, -1);
    EXPECT_EQ(gate_list, nullptr);
    EXPECT_EQ(track_object_list.count, 0);
    EXPECT_EQ(billboard_list.items, nullptr);
    EXPECT_EQ(track_object_grid[0].items, nullptr);
    EXPECT_EQ(terrain_record.heights, nullptr);
    ASSERT_EQ(load("tracks/riverside"), 1);
    track_snapshot second = take_snapshot();
    EXPECT_EQ(first.hash, second.hash);
    EXPECT_EQ(first.objects, second.objects);
    EXPECT_EQ(first.billboards, second.billboards);
    EXPECT_EQ(first.gates, second.gates);
    EXPECT_EQ(first.starts, second.starts);
    EXPECT_EQ(first.cameras, second.cameras);
    EXPECT_EQ(first.flaggers, second.flaggers);
}

// A copy of the sample track in a test data folder, to change its files.
class track_copy_test : public track_loader_test {
  protected:
    // The base fixture is set up first, then the sample's files are copied to tracks/copy. The
    // shapes go to the top of the data folder, where the objects look for them.
    void SetUp() override
    {
        track_loader_test::SetUp();
        folders = use_test_folders();
        for (const auto& entry : std::filesystem::directory_iterator(sample))
            write_test_file(folders.data + "tracks/copy/" + entry.path().filename().string(),
                read_test_file(entry.path().string()));
        for (const char* shape : sample_shapes)
            write_test_file(
                folders.data + shape, read_test_file(std::string(TARNEL_DATA_DIR) + "/" + shape));
    }
    std::string path(const char* name) { return folders.data + "tracks/copy/" + name; }
    // Loads the copy as it is on disk now. The index must be reset first, and a track from an
    // earlier call is freed so that a test can call this repeatedly.
    std::string hash_after_load()
    {
        reset_file_index(); // files written since the last load
        if (track_folder)
            free_track();
        EXPECT_EQ(load("tracks/copy"), 1);
        return loaded_hash();
    }
    // Flips the lowest bit of the last byte, so the length stays the same and only the content can
    // change the hash. The file must not be empty.
    void change_last_byte(const std::string& file)
    {
        std::string bytes = read_test_file(file);
        bytes.back() ^= 1;
        write_test_file(file, bytes);
    }
    test_folders folders;
};

TEST_F(track_copy_test, HashCoversOnlyTheRaceFiles)
{
    std::string original = hash_after_load();
    // Billboards and lighting are not part of it.
    write_test_file(path("billboards"),
        read_test_file(path("billboards")) + "[ 300 0 300 ] 5 5 @boards/sign.png\n");
    write_test_file(path("lighting"), "near_plane 1\n");
    EXPECT_EQ(hash_after_load(), original);
    // A byte of the tile map, the gates, the statues or a statue's shape is.
    const std::string changed[] = {
        path("tilemap"), path("timing_gates"), path("statues"), folders.data + "tree.shp"};
    // Each file is changed alone and then restored. The second check proves that the hash returned
    // to the original, so the next file's result isn't caused by this one. The changed billboards
    // and lighting stay in place throughout.
    for (const std::string& file : changed) {
        std::string before = read_test_file(file);
        change_last_byte(file);
        // The load itself has to succeed with the changed byte too, since hash_after_load expects
        // a result of 1.
        EXPECT_NE(hash_after_load(), original) << file;
        write_test_file(file, before);
        EXPECT_EQ(hash_after_load(), original) << file;
    }
}

// Everything but the terrain files is optional: a file that isn't there leaves its list empty or
// its settings at their defaults.
TEST_F(track_copy_test, TerrainFilesAloneMakeATrack)
{
    for (const char* name :
        {"timing_gates", "statues", "billboards", "flaggers", "cameras", "lighting", "map.png"})
        std::filesystem::remove(path(name));
    reset_file_index();
    ASSERT_EQ(load("tracks/copy"), 1);
    EXPECT_EQ(gate_count, 0);
    EXPECT_EQ(start_position_count, 0);
    EXPECT_EQ(track_object_list.count, 0);
    // Only the particles remain; without timing gates and flaggers there are no stands or flagger
    // billboards.
    EXPECT_EQ(billboard_list.count, particle_pool_size);
    EXPECT_EQ(camera_list.count, 0);
    // The default far plane, where the sample's lighting file sets 3000.
    EXPECT_FLOAT_EQ(track_lighting.far_plane, 5000);
    std::vector<std::string> files;
    // Absent files leave no trace in the hash, and with no objects there are no shapes to add.
    for (const char* name : {"terrain.hf", "terrain.png", "texturelist", "tilemap", "tileinfo"})
        files.push_back(path(name));
    EXPECT_EQ(loaded_hash(), hash_of(files));
}

// A failed load must clean up after itself, including values left by an earlier track, and must
// not stop a later load from working.
TEST_F(track_copy_test, FailedTerrainLeavesNoTrackAndTheNextLoadWorks)
{
    std::string heights = read_test_file(path("terrain.hf"));
    write_test_file(path("terrain.hf"), "no height field\n");
    reset_file_index();
    // As a track loaded before and not freed would leave them.
    start_position_count = 3;
    race_start_stand.billboard = 2001;
    race_lap_stand.billboard = 2002;
    // The failed load returns 0 and clears track_folder, so TearDown doesn't try to free a track
    // that isn't there.
    EXPECT_EQ(load("tracks/copy"), 0);
    EXPECT_EQ(track_folder, nullptr);
    EXPECT_EQ(track_display_name, nullptr);
    EXPECT_EQ(billboard_list.items, nullptr);
    EXPECT_EQ(start_position_count, 0);
    EXPECT_EQ(race_start_stand.billboard, -1);
    EXPECT_EQ(race_lap_stand.billboard, -1);
    write_test_file(path("terrain.hf"), heights);
    // Needed again, as the height file has been rewritten since the last reset.
    reset_file_index();
    ASSERT_EQ(load("tracks/copy"), 1);
    // The same counts as for the sample track, so nothing from the failed attempt was carried
    // over.
    EXPECT_EQ(gate_count, 9);
    EXPECT_EQ(first_track_object, 24);
}

} // namespace

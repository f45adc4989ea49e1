// The editor's Save on the sample track, through the event ring: every track file lands in the
// per-user folder and a reload gives back the edits within the files' precision; a save that
// changes nothing touches nothing; later saves keep what they replace as numbered backups; and
// a save that one file stops changes no file and names it, that several stop names the first on
// the panel and all of them on the console.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "editor/editor.h"
#include "editor/editor_panel.h"
#include "editor/gradients.h"
#include "platform/display.h"
#include "platform/input_events.h"
#include "presentation/menu_state.h"
#include "presentation/projection.h"
#include "race/frame_loop.h"
#include "race/widget_keys.h"
#include "resources/console.h"
#include "support/data_folders_fixture.h"
#include "support/dummy_display.h"
#include "support/file_fixture.h"
#include "support/real_hooks.h"
#include "support/saved_value.h"
#include "support/texture_fixture.h"
#include "terrain/terrain_data.h"
#include "terrain/terrain_settings.h"
#include "terrain/timing_gates.h"
#include "terrain/track_loader.h"
#include "terrain/track_objects.h"

namespace {

using file_set = std::map<std::string, std::string>;

const std::vector<std::string> saved_names = {"billboards", "decals", "edinfo", "shading.ppm",
    "shadingx2.ppm", "statues", "terrain.hf", "terrain.png", "tilemap", "timing_gates"};

class editor_save_test : public testing::Test {
  protected:
    real_hooks hooks; // the loader sets up the editor
    void SetUp() override
    {
        folders = use_game_data_folders();
        previous_terrain = active_terrain;
        active_terrain = &terrain_record;
        editor_enabled = 1;
        ASSERT_TRUE(open_dummy_game_display(640, 480));
        menu_screen = -1;
        load();
    }
    void TearDown() override
    {
        free_track();
        close_dummy_game_display();
        view_mode = view_riding;
        editor_enabled = 0;
        track_folder = nullptr;
        active_terrain = previous_terrain;
    }
    void load()
    {
        track_folder = "tracks/riverside";
        ASSERT_EQ(load_track(), 1);
        view_mode = view_editor;
        layout_editor_panel(editor.mode, window_height);
    }
    void reload()
    {
        free_track();
        load();
    }
    void key(int code)
    {
        push_event_now(game_display, code, 1);
        run_tick();
    }
    std::string folder() const { return folders.user + "tracks/riverside"; }
    file_set user_files() const
    {
        file_set files;
        for (const std::string& name : names_in(folder()))
            files[name] = read_test_file(folder() + "/" + name);
        return files;
    }
    // Heights set in the record stand in for a brush stroke.
    void raise_block(int i0, int j0, float by)
    {
        int dim = terrain_record.dim;
        for (int j = j0; j < j0 + 4; j++)
            for (int i = i0; i < i0 + 4; i++)
                terrain_record.heights[i + (size_t)dim * j] += by;
        terrain_record.shading[3 * (i0 + (size_t)dim * j0)] ^= 0x55;
    }

    test_folders folders;
    terrain_data* previous_terrain = nullptr;
    // The pointer that the editor's hover reads, put back after each test.
    saved_value<int> saved_pointer_x{pointer_x};
    saved_value<int> saved_pointer_y{pointer_y};
};

std::vector<std::string> file_names(const file_set& files)
{
    std::vector<std::string> names;
    for (const auto& [name, bytes] : files)
        names.push_back(name);
    return names;
}

TEST_F(editor_save_test, EditsComeBackAfterAReloadAndAnUnchangedSaveTouchesNothing)
{
    int dim = terrain_record.dim;
    // A billboard copied with its colour, a copy of the ramp, a switch point, a raised block.
    const billboard orange = *get_billboard(first_track_billboard + 1);
    int billboards = billboard_list.count;
    add_billboard(300, 0.5f, 300, orange.width, orange.height, orange.texture_name);
    memcpy(get_billboard(billboard_list.count - 1)->colour, orange.colour, 3);
    editor.mode = mode_gradient_placement;
    layout_editor_panel(editor.mode, window_height);
    const widget_rect& copy = *editor_panel_list[panel_copy_gradient];
    pointer_x = (copy.x0 + copy.x1) / 2;
    pointer_y = (copy.y0 + copy.y1) / 2;
    key(menu_keys[menu_enter]);
    ASSERT_EQ(editor.gradients.count, 2);
    int no_switch = -1;
    for (int i = 0; i < first_lap_entries + normal_lap_entries; i++)
        if (gate_sequence[i] >= gate_no_segment)
            no_switch = i;
    ASSERT_GE(no_switch, 0);
    gate_sequence[no_switch] -= gate_no_segment;
    std::vector<int> laps(gate_sequence, gate_sequence + first_lap_entries + normal_lap_entries);
    raise_block(100, 120, 3.25f);
    std::vector<float> heights(terrain_record.heights, terrain_record.heights + (size_t)dim * dim);
    std::string shading((const char*)terrain_record.shading, 3 * (size_t)dim * dim);
    std::string tiles((const char*)terrain_record.tile_map, (size_t)(dim / 2) * (dim / 2));
    gradient ramp_copy = *(static_cast<gradient*>(editor.gradients.items) + 1);
    std::vector<profile_point> copy_points(
        profile_points(&ramp_copy), profile_points(&ramp_copy) + profile_point_count(&ramp_copy));

    pointer_x = 400;
    pointer_y = 300;
    layout_editor_panel(editor.mode, window_height);
    key('s');
    EXPECT_EQ(editor.status_text, std::string("Saved!"));
    file_set saved = user_files();
    EXPECT_EQ(file_names(saved), saved_names);

    // Saving again changes no file.
    auto stamp = std::filesystem::last_write_time(folder() + "/terrain.hf");
    key('s');
    EXPECT_EQ(editor.status_text, std::string("Saved!"));
    EXPECT_EQ(user_files(), saved);
    EXPECT_EQ(std::filesystem::last_write_time(folder() + "/terrain.hf"), stamp);

    reload();
    ASSERT_EQ(billboard_list.count, billboards + 1);
    const billboard* b = get_billboard(billboard_list.count - 1);
    EXPECT_EQ(b->x, 300.0f);
    EXPECT_EQ(b->y_offset, 0.5f);
    EXPECT_EQ(std::vector<int>(b->colour, b->colour + 3),
        std::vector<int>(orange.colour, orange.colour + 3));
    EXPECT_EQ(std::string(b->texture_name), orange.texture_name);
    EXPECT_EQ(std::vector<int>(gate_sequence, gate_sequence + laps.size()), laps);
    ASSERT_EQ(editor.gradients.count, 2);
    const gradient* g = static_cast<gradient*>(editor.gradients.items) + 1;
    EXPECT_NEAR(g->x0, ramp_copy.x0, 1e-5f * 512);
    EXPECT_NEAR(g->z1, ramp_copy.z1, 1e-5f * 512);
    ASSERT_EQ(profile_point_count(g), (int)copy_points.size());
    for (size_t k = 0; k < copy_points.size(); k++) {
        EXPECT_NEAR(profile_points(g)[k].distance, copy_points[k].distance, 1e-6f * 128) << k;
        EXPECT_NEAR(profile_points(g)[k].height, copy_points[k].height, 1e-6f * 128) << k;
    }
    float step = (terrain_record.max_height - terrain_record.min_height) / 65535.0f;
    float worst = 0;
    for (size_t k = 0; k < heights.size(); k++)
        worst = std::max(worst, std::fabs(terrain_record.heights[k] - heights[k]));
    EXPECT_LE(worst, step * 0.5f + 1e-5f);
    EXPECT_EQ(std::string((const char*)terrain_record.shading, shading.size()), shading);
    EXPECT_EQ(std::string((const char*)terrain_record.tile_map, tiles.size()), tiles);

    // One more edit: the files it changes keep their last versions as numbered backups (the
    // height range, and so terrain.hf, stays).
    raise_block(40, 40, -1.0f);
    key('s');
    EXPECT_EQ(editor.status_text, std::string("Saved!"));
    file_set after = user_files();
    for (const char* name : {"terrain.png", "shading.ppm", "shadingx2.ppm"}) {
        ASSERT_EQ(after.count(std::string(name) + ".~1~"), 1u) << name;
        EXPECT_EQ(after[std::string(name) + ".~1~"], saved[name]) << name;
        EXPECT_NE(after[name], saved[name]) << name;
    }
    for (const char* name : {"billboards", "statues", "timing_gates", "tilemap", "edinfo"}) {
        EXPECT_EQ(after[name], saved[name]) << name;
        EXPECT_EQ(after.count(std::string(name) + ".~1~"), 0u) << name;
    }
}

TEST_F(editor_save_test, AFolderInPlaceOfOneFileStopsTheWholeSave)
{
    key('s');
    ASSERT_EQ(editor.status_text, std::string("Saved!"));
    std::filesystem::remove(folder() + "/statues");
    std::filesystem::create_directories(folder() + "/statues/inside");
    file_set before = user_files();
    raise_block(60, 60, 2.0f);
    add_billboard(310, 0, 310, 2, 2, "@boards/sign.png");
    key('s');
    EXPECT_EQ(editor.status_text, std::string("Not saved: statues"));
    EXPECT_EQ(console_line_back(1), "Can't save the track, nothing changed: statues\n");
    EXPECT_EQ(last_console_line(), "statues: statues is in the way (in " + folder() + "/)");
    EXPECT_EQ(user_files(), before);
}

// With the game data where the player can write and the per-user track folder refusing one file
// (a folder named like its temporary), a save lands whole in the game data, or, when the player's
// older copies would be read first, changes nothing and says so.
TEST_F(editor_save_test, ASaveThatThePlayersFolderRefusesLandsWholeOrNotAtAll)
{
    for (bool older : {false, true}) {
        SCOPED_TRACE(older ? "older copies in the per-user folder" : "no per-user copies");
        free_track();
        folders = use_copied_game_data_folders();
        load();
        if (older) {
            key('s');
            ASSERT_EQ(editor.status_text, std::string("Saved!"));
        }
        std::filesystem::create_directories(folder() + "/terrain.png.new");
        file_set user_before = user_files();
        std::string data_folder = folders.data + "tracks/riverside";
        std::string data_heights = read_test_file(data_folder + "/terrain.png");
        std::vector<float> heights_before(terrain_record.heights,
            terrain_record.heights + (size_t)terrain_record.dim * terrain_record.dim);
        raise_block(60, 60, 2.0f);
        std::vector<float> heights_edited(terrain_record.heights,
            terrain_record.heights + (size_t)terrain_record.dim * terrain_record.dim);
        int mark = console_ring.next_line;
        key('s');
        if (older) {
            // The player's folder refused terrain.png: that stopped the save, not the older
            // copies that keep it from going elsewhere.
            EXPECT_EQ(editor.status_text, std::string("Not saved: terrain.png"));
            EXPECT_EQ(console_line_back(1), "Can't save the track, nothing changed: terrain.png\n");
            EXPECT_EQ(last_console_line(),
                "terrain.png: terrain.png.new is in the way (in " + folder() + "/)");
            EXPECT_EQ(user_files(), user_before);
            EXPECT_EQ(read_test_file(data_folder + "/terrain.png"), data_heights);
        } else {
            EXPECT_EQ(editor.status_text, std::string("Saved!"));
            // Where it went, and why not in the player's folder.
            std::string told = console_text_since(mark);
            EXPECT_EQ(told.rfind("Saved \"billboards\" and ", 0), 0u) << told;
            std::string end = " more files in " + data_folder +
                "/, not in the per-user folder: terrain.png.new is in the way (in " + folder() +
                "/)";
            EXPECT_TRUE(told.size() > end.size() && told.substr(told.size() - end.size()) == end)
                << told;
            EXPECT_EQ(file_names(user_files()), std::vector<std::string>{"terrain.png.new"});
            EXPECT_NE(read_test_file(data_folder + "/terrain.png"), data_heights);
        }
        reload();
        std::vector<float> reloaded(terrain_record.heights,
            terrain_record.heights + (size_t)terrain_record.dim * terrain_record.dim);
        const std::vector<float>& wanted = older ? heights_before : heights_edited;
        float worst = 0;
        for (size_t i = 0; i < reloaded.size(); i++)
            worst = std::max(worst, std::fabs(reloaded[i] - wanted[i]));
        EXPECT_LT(worst, 0.01f);
    }
}

// A disk that takes no file over 1000 bytes: most of the track's files fail. The console line
// names them all, the panel's status line only the first, which fits beside the map.
TEST_F(editor_save_test, ASaveThatSeveralFilesStopNamesTheFirstOnThePanel)
{
    raise_block(60, 60, 2.0f);
    file_set before = user_files();
    with_file_size_limit(1000, [&] { key('s'); });
    EXPECT_EQ(last_console_line().substr(last_console_line().find(": ")),
        ": File too large (in " + folder() + "/)");
    std::string line = console_line_back(1);
    const std::string lead = "Can't save the track, nothing changed: ";
    ASSERT_EQ(line.compare(0, lead.size(), lead), 0) << line;
    std::vector<std::string> failed;
    std::string name;
    for (char c : line.substr(lead.size()) + " ") {
        if (c != ' ' && c != '\n') {
            name += c;
        } else if (!name.empty()) {
            failed.push_back(name);
            name.clear();
        }
    }
    ASSERT_GE(failed.size(), 4u) << line;
    for (const std::string& f : failed)
        EXPECT_EQ(std::count(saved_names.begin(), saved_names.end(), f), 1) << f;
    EXPECT_EQ(editor.status_text, "Not saved: " + failed[0]);
    EXPECT_EQ(user_files(), before);
}

} // namespace

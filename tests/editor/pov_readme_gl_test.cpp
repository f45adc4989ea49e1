// The README's POV-Ray how-to, followed on the sample track with the game's own pictures loaded
// and a wheel particle in flight: its scene, read from the README itself, names every macro the
// export calls, and the installed povray renders it.
#include <gtest/gtest.h>

#include <cctype>
#include <cstdlib>
#include <set>
#include <string>

#include "editor/pov_export.h"
#include "resources/png_image.h"
#include "resources/texture_cache.h"
#include "support/data_folders_fixture.h"
#include "support/gl_test_window.h"
#include "support/texture_fixture.h"
#include "terrain/particles.h"
#include "terrain/terrain_data.h"
#include "terrain/track_loader.h"
#include "tools/sample_track_ground.h"

namespace {

class pov_readme_gl_test : public testing::Test {
  protected:
    void SetUp() override
    {
        ASSERT_NE(test_gl_window(), nullptr);
        folders = use_game_data_folders();
        previous_terrain = active_terrain;
        active_terrain = &terrain_record;
    }
    void TearDown() override
    {
        reset_particles();
        if (track_folder)
            free_track();
        track_folder = nullptr;
        active_terrain = previous_terrain;
        empty_texture_caches();
        empty_model_cache();
    }
    test_folders folders;
    terrain_data* previous_terrain = nullptr;
};

// The text between the README's `cat > view.pov <<'END'` and its END line.
std::string readme_scene()
{
    std::string readme = read_test_file(std::string(TARNEL_SOURCE_DIR) + "/README.md");
    const std::string start = "cat > view.pov <<'END'\n", end = "\nEND\n";
    size_t from = readme.find(start);
    if (from == std::string::npos)
        return "";
    from += start.size();
    size_t to = readme.find(end, from);
    return to == std::string::npos ? "" : readme.substr(from, to - from + 1);
}

bool identifier_char(char c) { return isalnum(static_cast<unsigned char>(c)) || c == '_'; }

// The names called as "name()" in the text, as the README's grep sees them when underscore_first
// (names from a '_' on), else whole.
std::set<std::string> calls(const std::string& text, bool underscore_first)
{
    std::set<std::string> found;
    for (size_t at = text.find("()"); at != std::string::npos; at = text.find("()", at + 2)) {
        size_t from = at;
        while (from > 0 && identifier_char(text[from - 1]))
            from--;
        if (underscore_first)
            while (from < at && text[from] != '_')
                from++;
        if (from < at)
            found.insert(text.substr(from, at - from));
    }
    return found;
}

// The names of the text's "#macro name(" lines.
std::set<std::string> macros(const std::string& text)
{
    std::set<std::string> found;
    const std::string key = "#macro ";
    for (size_t at = text.find(key); at != std::string::npos; at = text.find(key, at + 1)) {
        size_t from = at + key.size(), to = from;
        while (to < text.size() && identifier_char(text[to]))
            to++;
        if (to > from && to < text.size() && text[to] == '(')
            found.insert(text.substr(from, to - from));
    }
    return found;
}

TEST_F(pov_readme_gl_test, the_scene_renders_an_export_taken_while_dirt_flies)
{
    ASSERT_EQ(system("povray --version > /dev/null 2>&1"), 0) << "povray is not installed";
    std::string scene = readme_scene();
    ASSERT_FALSE(scene.empty()) << "no view.pov in the README";
    track_folder = "tracks/riverside";
    ASSERT_EQ(load_track(), 1);
    reset_particles(); // as a race restart leaves the pool
    // Dirt thrown by a wheel on the start straight, still rising.
    const roost_type* dirt = &terrain_record.roost_types[sample_dirt][0];
    ASSERT_NE(dirt->texture, 0u);
    float x, z, heading;
    sample_track_centre(sample_start_line_arc, &x, &z, &heading);
    const float position[3] = {x, terrain_height_at(&terrain_record, x, z) + 0.5f, z};
    const float velocity[3] = {0, 10, 0};
    ASSERT_EQ(spawn_particle(position, velocity, dirt), 1);
    ASSERT_EQ(export_track_pov(), 1);

    std::string folder = folders.user + "tracks/riverside/";
    std::string text = read_test_file(folder + "track.pov");
    std::string particle = std::string("\t") + pov_identifier(get_texture_name(dirt->texture)) +
        "()\n\ttranslate <";
    ASSERT_NE(text.find(particle), std::string::npos) << "the export holds no particle";
    // The README's grep finds every macro the export calls, and its scene defines them all.
    std::set<std::string> called = calls(text, false);
    EXPECT_EQ(calls(text, true), called);
    std::set<std::string> defined = macros(scene);
    for (const std::string& macro : called)
        EXPECT_EQ(defined.count(macro), 1u) << macro << " is called but not defined";

    write_test_file(folder + "view.pov", scene);
    std::string command = "cd '" + folder + "' && povray +Iview.pov +Oview.png +W64 +H48 -D +L" +
        TARNEL_DATA_DIR + " > povray.log 2>&1";
    ASSERT_EQ(system(command.c_str()), 0) << read_test_file(folder + "povray.log");
    unsigned char* pixels = nullptr;
    int width = 0, height = 0;
    ASSERT_TRUE(load_rgba_image((folder + "view.png").c_str(), &pixels, &width, &height));
    EXPECT_EQ(width, 64);
    EXPECT_EQ(height, 48);
    free(pixels);
}

} // namespace

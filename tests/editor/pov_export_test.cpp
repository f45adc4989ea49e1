// The POV-Ray export: the scene text against a golden file, identifiers, hostile names, and the
// scene rendered by the ray tracer itself.
#include "editor/pov_export.h"

#include "resources/png_image.h"
#include "support/file_fixture.h"
#include "support/log_capture.h"
#include "support/texture_fixture.h"
#include "support/track_fixture.h"
#include "terrain/terrain_data.h"
#include "terrain/track_objects.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

// A one-triangle model.
const char* const triangle_model = "QM1\n16 1 1 1 1 3 1\n"
                                   "0 0 0 0 0 1 0 0\n2 0 0 0 0 1 1 0\n0 2 0 0 0 1 0 1\n0 1 2\n";

class pov_test : public track_records_test {
  protected:
    void SetUp() override
    {
        track_records_test::SetUp();
        empty_texture_caches();
        empty_model_cache();
        // 64 tiles of 16 ft: a world of 1024 ft.
        terrain = std::make_unique<test_terrain>(6, 8.0f);
        active_terrain = terrain->get();
    }
    void TearDown() override
    {
        empty_texture_caches();
        empty_model_cache();
        track_records_test::TearDown();
    }
    std::string scene() { return read_test_file(folders.user + "t/track.pov"); }
};

TEST_F(pov_test, the_scene_matches_the_golden_file)
{
    put("models/rock.qm", triangle_model);
    put("models/tree.qm", triangle_model);
    terrain->set_heights(
        [](int i, int j) { return i == 0 && j == 0 ? 20.0f : (i == 5 ? -5.0f : 1.0f); });
    add_statue(100, 0.5f, 200, 0, "@models/rock.qm", "@textures/rock.png", nullptr);
    add_statue(300, 0, 400, 1.5f, "@models/tree.qm", "@textures/bark.ppm", nullptr);
    add_statue(500, 0, 600, -1, "@models/rock.qm", nullptr, nullptr);
    add_statue(50, 0, 50, 0, "@models/missing.qm", "@textures/rock.png", nullptr);
    add_billboard(10, 2, 20, 1, 3, "@bb/flag.png");
    add_billboard(15, 0, 25, 1, 3, nullptr);
    ASSERT_EQ(export_track_pov(), 1);
    std::string golden =
        read_test_file(std::string(TARNEL_SOURCE_DIR) + "/tests/editor/golden/track.pov");
    ASSERT_FALSE(golden.empty());
    EXPECT_EQ(scene(), golden);
    // The ground picture is written beside it; terrain.png is not touched.
    EXPECT_NE(read_test_file(folders.user + "t/" + pov_ground_file), "");
    EXPECT_EQ(read_test_file(folders.user + "t/terrain.png"), "");
}

// Every identifier starts with '_', with a folder in the name or without (the particles' picture
// lies at the top of the data folder), so a scene's author finds every billboard macro by that
// one rule, and none is a reserved word or a declaration of the scene's own.
TEST_F(pov_test, identifiers_follow_the_name_and_never_clash)
{
    struct Case {
        const char* name;
        const char* identifier;
    } cases[] = {{"@models/tree-big.qm", "_tree_big"}, {"3rock.qm", "_3rock"}, {"rock", "_rock"},
        {"@roost.png", "_roost"}, {".ppm", "_"}, {"@a/b.c/d e.png", "_d_e"},
        {"x\xc3\xa9.qm", "_x__"}};
    for (const Case& c : cases)
        EXPECT_EQ(pov_identifier(c.name), c.identifier) << c.name;
    // Two names with one identifier, a reserved word and a name of the scene's own.
    for (const char* model : {"@m/tree-big.qm", "@n/tree_big.qm", "box.qm", "ground.qm"}) {
        put(std::string(model[0] == '@' ? model + 1 : model), triangle_model);
        add_statue(10, 0, 10, 0, model[0] == '@' ? model : (std::string("@") + model).c_str(),
            nullptr, nullptr);
    }
    ASSERT_EQ(export_track_pov(), 1);
    std::string text = scene();
    for (const char* head : {"#declare _tree_big = ", "#declare _tree_big_2 = ", "#declare _box = ",
             "#declare _ground = ", "#declare ground = "})
        EXPECT_NE(text.find(head), std::string::npos) << head;
    EXPECT_EQ(text.find("#declare box"), std::string::npos);
}

TEST_F(pov_test, a_hostile_texture_name_gets_no_texture_line)
{
    put("rock.qm", triangle_model);
    begin_log_capture();
    for (const char* texture :
        {"a\" } } #include \"/etc/passwd", "back\\slash.png", "line\nbreak.png"})
        add_statue(10, 0, 10, 0, "@rock.qm", texture, nullptr);
    ASSERT_EQ(export_track_pov(), 1);
    std::string text = scene();
    EXPECT_EQ(text.find("texture"), std::string::npos);
    EXPECT_EQ(text.find("#include"), std::string::npos);
    EXPECT_NE(captured_log().find("track.pov: leaving out the texture name of statue 2"),
        std::string::npos);
    end_log_capture();
}

TEST_F(pov_test, an_export_that_cannot_be_written_keeps_the_old_one)
{
    put("rock.qm", triangle_model);
    add_statue(10, 0, 10, 0, "@rock.qm", nullptr, nullptr);
    ASSERT_EQ(export_track_pov(), 1);
    std::string before = scene();
    add_statue(20, 0, 10, 0, "@rock.qm", nullptr, nullptr);
    // Every search folder refuses one of the two files: a folder stands where it would go. The
    // message names that file, the per-user folder and why.
    for (std::string blocked : {std::string(pov_ground_file), std::string("track.pov")}) {
        SCOPED_TRACE(blocked);
        for (const std::string& root : {folders.user, folders.data})
            write_test_file(root + "t/" + blocked + ".new/x", "");
        EXPECT_EQ(export_track_pov(), 0);
        EXPECT_EQ(scene(), before);
        EXPECT_EQ(console_line_back(1), "Can't write the POV-Ray scene");
        EXPECT_EQ(last_console_line(),
            blocked + ": " + blocked + ".new is in the way (in " + folders.user + "t/)");
        for (const std::string& root : {folders.user, folders.data})
            std::filesystem::remove_all(root + "t/" + blocked + ".new");
    }
}

// The ray tracer parses the export inside a wrapper that defines the billboard macros and
// renders the ground from above: a corner raised on the map shows at its world x and z.
TEST_F(pov_test, the_ray_tracer_renders_the_raised_corner_where_it_lies)
{
    ASSERT_EQ(system("povray --version > /dev/null 2>&1"), 0) << "povray is not installed";
    put("rock.qm", triangle_model);
    // The corner of low x and high z stands 20 ft up: samples 0..15 by 113..128 of 8 ft.
    terrain->set_heights([](int i, int j) { return i < 16 && j > 112 ? 20.0f : 0.0f; });
    add_statue(512, 0, 512, 0, "@rock.qm", nullptr, nullptr);
    add_billboard(600, 0, 600, 1, 3, "@bb/flag.png");
    ASSERT_EQ(export_track_pov(), 1);
    std::string folder = folders.user + "t/";
    write_test_file(folder + "view.pov",
        "#macro _flag() sphere { 0, 1 pigment { rgb 0 } } #end\n"
        "#include \"track.pov\"\n"
        "camera { orthographic location <512, 100, 512> look_at <512, 0, 512>\n"
        "  sky <0, 0, 1> right <1024, 0, 0> up <0, 0, 1024> }\n"
        "object { ground pigment { gradient y color_map { [0 rgb 0] [1 rgb 1] } scale 20.01 }\n"
        "  finish { ambient 1 diffuse 0 } }\n"
        "object { statues pigment { rgb 0 } }\n"
        "object { billboards }\n"
        "sphere { <64, 30, 960>, 20 pigment { rgb <1, 0, 0> } finish { ambient 1 diffuse 0 } }\n");
    std::string command = "cd '" + folder +
        "' && povray +Iview.pov +Oview.png +FN +W64 +H64 -D -V +A0.3 > povray.log 2>&1";
    ASSERT_EQ(system(command.c_str()), 0) << read_test_file(folder + "povray.log");
    unsigned char* pixels = nullptr;
    int width = 0, height = 0;
    ASSERT_TRUE(load_rgba_image((folder + "view.png").c_str(), &pixels, &width, &height));
    ASSERT_EQ(width, 64);
    // A red ball placed in world coordinates on the raised corner shows where the camera puts
    // that point; the ground must stand under it.
    EXPECT_GT(pixels[4 * (4 * 64 + 59)], 200);
    EXPECT_LT(pixels[4 * (4 * 64 + 59) + 1], 50);
    // Looking down the scene's left-handed axes with +z up the picture, column c shows world
    // x = 1024 - (c + 0.5) x 16 and row r world z = 1024 - (r + 0.5) x 16.
    for (int r = 0; r < 64; r++) {
        for (int c = 0; c < 64; c++) {
            float x = 1024 - (c + 0.5f) * 16, z = 1024 - (r + 0.5f) * 16;
            int grey = pixels[4 * (r * 64 + c)];
            if (x < 112 && z > 912) {
                EXPECT_GT(grey, 200) << c << " " << r;
            } else if (x > 136 || z < 888) {
                EXPECT_LT(grey, 40) << c << " " << r;
            }
        }
    }
    free(pixels);
}

} // namespace

// Every save of a track's files and of pictures to "@" names: it lands in the first search
// folder that takes the file, replaces the file there whole, and leaves nothing beside it, also
// when the per-user folder cannot hold it.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <set>
#include <string>

#include "resources/png_image.h"
#include "support/file_fixture.h"
#include "support/track_fixture.h"
#include "terrain/terrain_files.h"
#include "terrain/timing_gates.h"
#include "terrain/track_objects.h"

namespace {

class track_saves_test : public track_records_test {
  protected:
    void SetUp() override
    {
        track_records_test::SetUp();
        terrain->get()->shading =
            (unsigned char*)calloc(3 * (size_t)terrain->get()->dim * terrain->get()->dim, 1);
    }
};

struct save_case {
    const char* what;
    std::function<int()> save;
    std::set<std::string> written; // what the track folder holds afterwards
};

std::vector<save_case> save_cases()
{
    static const unsigned char pixel[3] = {1, 2, 3};
    static const uint16_t sample = 7;
    return {
        {"rgb picture", [] { return write_png_rgb("@t/shot.png", pixel, 1, 1); }, {"shot.png"}},
        {"grey picture", [] { return write_png_grey16("@t/grey.png", &sample, 1, 1); },
            {"grey.png"}},
        {"statues", [] { return save_statues(); }, {"statues"}},
        {"billboards", [] { return save_billboards(); }, {"billboards"}},
        {"timing gates", [] { return save_timing_gates(); }, {"timing_gates"}},
        {"terrain", [] { return save_terrain(active_terrain); },
            {"terrain.hf", "terrain.png", "shading.ppm", "shadingx2.ppm", "tilemap"}},
    };
}

TEST_F(track_saves_test, SavesLandInThePerUserFolderAndLeaveNothingBeside)
{
    for (const save_case& c : save_cases()) {
        std::filesystem::remove_all(folders.user + "t");
        EXPECT_EQ(c.save(), 1) << c.what;
        EXPECT_EQ(names_in(folders.user + "t"), c.written) << c.what;
        EXPECT_EQ(c.save(), 1) << c.what << " over its own file";
        EXPECT_EQ(names_in(folders.user + "t"), c.written) << c.what;
    }
}

TEST_F(track_saves_test, SavesLandInTheDataFolderWhenThePerUserFolderCannotHoldThem)
{
    // A file where the track's folder should be: nothing can be made below it.
    write_test_file(folders.user + "t", "not a folder");
    for (const save_case& c : save_cases()) {
        std::filesystem::remove_all(folders.data + "t");
        EXPECT_EQ(c.save(), 1) << c.what;
        EXPECT_EQ(names_in(folders.data + "t"), c.written) << c.what;
    }
}

TEST_F(track_saves_test, SavesThatNoFolderTakesFailAndLeaveNothing)
{
    write_test_file(folders.user + "t", "not a folder");
    write_test_file(folders.data + "t", "not a folder either");
    for (const save_case& c : save_cases())
        EXPECT_EQ(c.save(), 0) << c.what;
    EXPECT_EQ(names_in(folders.user), (std::set<std::string>{"t"}));
    EXPECT_EQ(names_in(folders.data), (std::set<std::string>{"t"}));
}

// The per-user folder refuses the first file of each save (a folder stands where its temporary
// goes) while the data folder takes everything: the save lands whole in the data folder, or,
// when the per-user folder holds older copies that a load would read first, refuses.
TEST_F(track_saves_test, ASaveLandsWholeInOneFolderOrRefusesWhenAnOlderCopyIsReadFirst)
{
    for (const save_case& c : save_cases()) {
        for (bool older : {false, true}) {
            SCOPED_TRACE(std::string(c.what) + (older ? ", older copies" : ""));
            std::filesystem::remove_all(folders.user + "t");
            std::filesystem::remove_all(folders.data + "t");
            std::string blocked = *c.written.begin() + ".new";
            std::filesystem::create_directories(folders.user + "t/" + blocked);
            std::set<std::string> user = {blocked};
            if (older)
                for (const std::string& name : c.written) {
                    write_test_file(folders.user + "t/" + name, "older");
                    user.insert(name);
                }
            EXPECT_EQ(c.save(), older ? 0 : 1);
            EXPECT_EQ(names_in(folders.user + "t"), user);
            EXPECT_EQ(names_in(folders.data + "t"), older ? std::set<std::string>{} : c.written);
            for (const std::string& name : c.written) {
                if (older) {
                    EXPECT_EQ(read_whole_file(folders.user + "t/" + name), "older") << name;
                }
            }
        }
    }
}

} // namespace

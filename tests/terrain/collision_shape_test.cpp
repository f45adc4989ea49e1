/*
 * Exercises the reading, caching and copying of sphere-based collision shapes. Tests write small
 * shape files into a test folder and open them through read_shape_file, which hands back the
 * cached master, or load_collision_shape, which hands back a separate copy pointing at that
 * master. Both share the global shape_cache, so the fixture notes its count before a test and cuts
 * it back afterwards. The last test works on the game's own generic shape files instead, checking
 * their sphere values and one digest over their bytes.
 */
#include "terrain/collision_shape.h"

#include "resources/ripemd160.h"
#include "support/data_folders_fixture.h"
#include "support/log_capture.h"

#include <cstdlib>
#include <gtest/gtest.h>
#include <string>

namespace {

// The sphere count comes first, then seven numbers per sphere: x, y, z, radius, friction,
// stiffness, damping. The second sphere has a different value in nearly each field, so swapped
// fields would show.
const char two_spheres[] = "2\n0 0 0\n1 0.5 1000 100\n3 4 0\n0.5 1 2 3\n";

// The cache keeps a master per name for the run: each test forgets the masters it read, so
// the next test's file of the same name is read afresh.
struct CollisionShape : testing::Test {
    // Number of masters present before the test; entries from this index on belong to the test,
    // since new masters are appended.
    int cached = 0;
    void SetUp() override { cached = shape_cache.count; }
    void TearDown() override
    {
        // The cache stores pointers, not shapes, so its untyped items are read as an array of
        // pointers.
        collision_shape** masters = static_cast<collision_shape**>(shape_cache.items);
        for (int i = cached; i < shape_cache.count; i++)
            free(masters[i]);
        // Only the count goes back; the array keeps its room for the next test. Without this the
        // cache would still list freed masters.
        shape_cache.count = cached;
    }
};

TEST_F(CollisionShape, ReadsSpheresAndBoundingRadius)
{
    test_folders folders = use_test_folders();
    write_test_file(folders.data + "two.shp", two_spheres);
    collision_shape* shape = read_shape_file("@two.shp");
    ASSERT_NE(shape, nullptr);
    // A null master marks the shape as being the master itself; copies point to theirs.
    EXPECT_EQ(shape->master, nullptr);
    EXPECT_STREQ(get_shape_name(shape), "@two.shp");
    ASSERT_EQ(shape->count, 2);
    const shape_sphere& second = shape->spheres[1];
    EXPECT_EQ(second.x, 3);
    EXPECT_EQ(second.y, 4);
    EXPECT_EQ(second.z, 0);
    EXPECT_EQ(second.radius, 0.5f);
    EXPECT_EQ(second.friction, 1);
    EXPECT_EQ(second.stiffness, 2);
    EXPECT_EQ(second.damping, 3);
    EXPECT_EQ(shape->spheres[0].stiffness, 1000);
    // The radius reaches to the far side of the outermost sphere: the centre (3, 4, 0) is 5 away,
    // plus 0.5 gives 5.5, more than the 0 + 1 of the first sphere.
    EXPECT_FLOAT_EQ(get_shape_radius(shape), 5.5f);
}

// Line breaks and extra blanks carry no meaning to the reader, and text after the last needed
// number is ignored.
TEST_F(CollisionShape, FileLayoutsThatRead)
{
    struct layout_case {
        const char* file;
        const char* text;
        int count;
        float radius;
    };
    // In one_line.shp the centre (1, 2, 2) is 3 away and the radius 1 makes 4. In spread.shp the
    // first sphere reaches 2 + 0.25 and the second only 1, so 2.25 wins.
    const layout_case cases[] = {
        {"none.shp", "0\n", 0, 0},
        {"negative.shp", "1 0 0 0 -1 0.5 10 1", 1, 0}, // the bounding radius stays at 0
        {"one_line.shp", "1 1 2 2 1 0.5 10 1 trailing words", 1, 4},
        {"spread.shp", "  2\r\n\t0\n0\n-2 0.25\n1 5 5\n0 -1 0 0 0 0 0 extra", 2, 2.25f},
    };
    test_folders folders = use_test_folders();
    for (const layout_case& c : cases) {
        SCOPED_TRACE(c.file);
        write_test_file(folders.data + c.file, c.text);
        collision_shape* shape = read_shape_file(("@" + std::string(c.file)).c_str());
        ASSERT_NE(shape, nullptr);
        EXPECT_EQ(shape->count, c.count);
        EXPECT_FLOAT_EQ(get_shape_radius(shape), c.radius);
    }
}

// Each bad file goes through both entry points, which must return null, log the reason and leave
// the cache as it was.
TEST_F(CollisionShape, BadFilesGiveNullAndStayUncached)
{
    struct bad_case {
        const char* file;
        const char* text;
        const char* logged;
    };
    // Spheres are numbered from 0 in the messages, so "Sphere 1 of 2" is the second, here lacking
    // its damping. The huge count must be refused as a count, before its missing spheres matter,
    // and 1e999 is too large for a float.
    const bad_case cases[] = {
        {"truncated.shp", "2\n0 0 0\n1 0.5 1000 100\n3 4 0\n0.5 1 2\n",
            "Sphere 1 of 2 cut short in @truncated.shp\n"},
        {"empty.shp", "", "No sphere count in @empty.shp\n"},
        {"words.shp", "two spheres", "No sphere count in @words.shp\n"},
        {"letters.shp", "1 0 0 x 1 1 1 1", "Sphere 0 of 1 cut short in @letters.shp\n"},
        {"negative_count.shp", "-1\n", "Bad sphere count -1 in @negative_count.shp\n"},
        {"huge_count.shp", "2000000000\n0 0 0 1 1 1 1\n",
            "Bad sphere count 2000000000 in @huge_count.shp\n"},
        {"infinite.shp", "1\n0 0 1e999\n1 1 1 1\n", "Bad sphere 0 in @infinite.shp\n"},
    };
    test_folders folders = use_test_folders();
    for (const bad_case& c : cases) {
        SCOPED_TRACE(c.file);
        write_test_file(folders.data + c.file, c.text);
        int cached = shape_cache.count;
        begin_log_capture();
        EXPECT_EQ(read_shape_file(("@" + std::string(c.file)).c_str()), nullptr);
        EXPECT_EQ(load_collision_shape(("@" + std::string(c.file)).c_str()), nullptr);
        std::string log = captured_log();
        end_log_capture();
        EXPECT_EQ(shape_cache.count, cached);
        // Searched for rather than compared whole, because two calls have logged into the same
        // capture.
        EXPECT_NE(log.find(c.logged), std::string::npos) << log;
    }
    // A missing file is for the callers to report.
    begin_log_capture();
    EXPECT_EQ(read_shape_file("@no_such_file.shp"), nullptr);
    EXPECT_EQ(captured_log().find("no_such_file"), std::string::npos);
    end_log_capture();

    // Nothing was cached, so a mended file is read the next time it is asked for.
    write_test_file(folders.data + "truncated.shp", two_spheres);
    // The same name failed above; a remembered failure would still give null here.
    collision_shape* mended = read_shape_file("@truncated.shp");
    ASSERT_NE(mended, nullptr);
    EXPECT_EQ(mended->count, 2);
}

TEST_F(CollisionShape, CacheReadsEachNameOnceAndHandsOutCopies)
{
    test_folders folders = use_test_folders();
    write_test_file(folders.data + "cached.shp", two_spheres);
    // Both files hold the same text, so the test also works where the file system ignores letter
    // case.
    write_test_file(folders.data + "Cached.shp", two_spheres);
    int cached = shape_cache.count;
    collision_shape* a = load_collision_shape("@cached.shp");
    collision_shape* b = load_collision_shape("@cached.shp");
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    // Two loads add a single master; the copies themselves are not entered in the cache.
    EXPECT_EQ(shape_cache.count, cached + 1);
    EXPECT_NE(a, b);
    EXPECT_EQ(a->master, b->master);
    EXPECT_EQ(a->master, read_shape_file("@cached.shp"));
    // A copy is its own block: its spheres and name live inside it.
    EXPECT_EQ(reinterpret_cast<char*>(a->spheres), reinterpret_cast<char*>(a + 1));
    EXPECT_STREQ(get_shape_name(a), "@cached.shp");
    // Compares addresses: the text is equal, but the copy must not point into the master's block.
    EXPECT_NE(get_shape_name(a), get_shape_name(a->master));
    EXPECT_EQ(get_shape_radius(a), get_shape_radius(a->master));
    // Placing a copy in the world leaves the master's body-frame centres alone.
    a->spheres[1].x = 100;
    EXPECT_EQ(a->master->spheres[1].x, 3);
    EXPECT_EQ(b->spheres[1].x, 3);

    // Names are compared exactly: another letter case is another entry.
    collision_shape* other = read_shape_file("@Cached.shp");
    ASSERT_NE(other, nullptr);
    EXPECT_NE(other, a->master);
    EXPECT_EQ(shape_cache.count, cached + 2);
    // The copies belong to the caller, while the masters are left to TearDown.
    free(a);
    free(b);
}

TEST_F(CollisionShape, CacheGrowsPastItsFirstRoom)
{
    test_folders folders = use_test_folders();
    std::vector<collision_shape*> masters;
    for (int i = 0; i < 40; i++) {
        std::string name = "grow" + std::to_string(i) + ".shp";
        // The x coordinate carries the file's number, so a master stored under the wrong name
        // would be noticed.
        write_test_file(folders.data + name, "1 " + std::to_string(i) + " 0 0 1 1 1 1");
        masters.push_back(read_shape_file(("@" + name).c_str()));
        ASSERT_NE(masters.back(), nullptr);
    }
    // Asks again only after all 40 are in: growing may move the array of pointers but must leave
    // the masters where they are, since copies refer to them.
    for (int i = 0; i < 40; i++) {
        std::string name = "@grow" + std::to_string(i) + ".shp";
        EXPECT_EQ(read_shape_file(name.c_str()), masters[i]);
        EXPECT_EQ(masters[i]->spheres[0].x, i);
    }
    EXPECT_EQ(shape_cache.element_size, int(sizeof(collision_shape*)));
}

// Start-up compares the digest of the generic shapes with the one the game ships with.
TEST_F(CollisionShape, GeneratedGenericShapesMatchTheStoredDigest)
{
    use_game_data_folders();
    ripemd160_state state;
    ripemd160_init(&state);
    for (const char* name : generic_shape_files) {
        // Skips the leading "@", which is for read_shape_file and not part of the path on disk.
        std::string bytes = read_test_file(std::string(TARNEL_DATA_DIR) + "/" + (name + 1));
        ASSERT_FALSE(bytes.empty()) << name;
        // One running digest takes in all the files, so it depends on their order in
        // generic_shape_files as well as on their bytes.
        ripemd160_update(&state, bytes.data(), int(bytes.size()));
        collision_shape* shape = read_shape_file(name);
        ASSERT_NE(shape, nullptr) << name;
        EXPECT_GT(shape->count, 0);
        for (int i = 0; i < shape->count; i++) {
            const shape_sphere& s = shape->spheres[i];
            EXPECT_GT(s.radius, 0);
            EXPECT_GE(s.friction, 0.3f);
            EXPECT_LE(s.friction, 1.0f);
            EXPECT_GE(s.stiffness, 2500);
            EXPECT_LE(s.stiffness, 25000);
            EXPECT_FLOAT_EQ(s.damping, s.stiffness / 10);
        }
    }
    ripemd160_final(&state);
    EXPECT_TRUE(digest_matches_hex(generic_shape_digest, state.digest));
}

} // namespace

// The texture cache without a GL context (every GL name is 0): one load per file, name hints,
// generations and purges, LINK chains and loops, and the console messages.
#include "resources/texture_cache.h"

#include "resources/console.h"
#include "resources/gl_texture.h"
#include "resources/png_image.h"
#include "resources/start_settings.h"
#include "support/data_folders_fixture.h"
#include "support/texture_fixture.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// The cache, the debug level and the generation are globals that outlive a test, so the caches are
// emptied both before and after each one.
class texture_cache_test : public testing::Test {
  protected:
    void SetUp() override
    {
        empty_texture_caches();
        folders = use_test_folders();
        debug_level = 0;
        // PPM bytes under a .png name: the loader goes by content, not by extension. This white
        // texture is also the fallback the link tests expect.
        put("colors/white.png", ppm_text(1, 1, {255, 255, 255}));
        put("t/red.ppm", ppm_text(2, 2, solid_pixels(2, 2, {255, 0, 0})));
        put("t/green.ppm", ppm_text(2, 2, solid_pixels(2, 2, {0, 255, 0})));
    }
    void TearDown() override
    {
        empty_texture_caches();
        debug_level = 0;
    }
    void put(const std::string& name, const std::string& bytes)
    {
        write_test_file(folders.data + name, bytes);
    }
    int entry_count() { return texture_cache.textures.count; }
    texture_entry* entry(int i)
    {
        // Textures are stored as an array of pointers to entries, unlike the links below, which
        // are stored by value. The casts must match, as the list itself is untyped.
        return static_cast<texture_entry**>(texture_cache.textures.items)[i];
    }
    // Gives the recorded target of a link, or a text that no target equals, so a missing link
    // shows up clearly in the failed comparison.
    std::string link_target(const char* name)
    {
        const texture_link* links = static_cast<const texture_link*>(texture_cache.links.items);
        for (int i = 0; i < texture_cache.links.count; i++)
            if (std::string(links[i].name) == name)
                return links[i].target;
        return "(no link)";
    }

    test_folders folders;
};

} // namespace

// The '!' prefix is a hint and not part of the stored name, so all spellings share one entry.
// Another letter case reaches the same entry but leaves a warning on the console.
TEST_F(texture_cache_test, loads_each_file_once_whatever_the_prefix_or_case)
{
    load_texture("@t/red.ppm");
    load_texture("@t/red.ppm");
    load_texture("!@t/red.ppm");
    ASSERT_EQ(entry_count(), 1);
    EXPECT_STREQ(entry(0)->name, "@t/red.ppm");
    // Without GL the texture's name is 0, so 0 finds this entry.
    EXPECT_EQ(get_texture_name(0), std::string("@t/red.ppm"));

    load_texture("@T/Red.ppm");
    EXPECT_EQ(entry_count(), 1);
    EXPECT_EQ(last_console_line(), "Warning: case mismatch on '@T/Red.ppm'");
}

// The last argument but one of delta_image is the channel count, 4 for q7 and 3 for q6.
TEST_F(texture_cache_test, reads_q6_q7_and_ppm_files_and_skips_the_rest)
{
    put("t/q7.dat", delta_image(2, 2, 4, solid_pixels(2, 2, {1, 2, 3, 4})));
    put("t/q6.dat", delta_image(2, 2, 3, solid_pixels(2, 2, {1, 2, 3})));
    put("t/plain.png", ppm_text(4, 4, solid_pixels(4, 4, {9, 9, 9})));
    for (const char* name : {"@t/q7.dat", "@t/q6.dat", "@t/plain.png"})
        load_texture(name);
    EXPECT_EQ(entry_count(), 3);
    // Asked for once while missing and once with unreadable content; neither attempt may add an
    // entry.
    load_texture("@t/garbage.png");
    put("t/garbage.png", "not an image");
    load_texture("@t/garbage.png");
    EXPECT_EQ(entry_count(), 3);
}

TEST_F(texture_cache_test, warns_about_sizes_that_are_not_powers_of_two)
{
    // The width of 3 is what triggers the warning; the height of 2 is fine. It is only a warning
    // about the size.
    put("t/odd.ppm", ppm_text(3, 2, solid_pixels(3, 2, {1, 1, 1})));
    load_texture("@t/odd.ppm");
    EXPECT_EQ(last_console_line(), "Warning: Non power of 2 texture '@t/odd.ppm'");
}

TEST_F(texture_cache_test, reports_missing_files_only_when_debugging)
{
    // A marker line: if it is still the last one, the failed load printed nothing.
    console_print("before");
    EXPECT_EQ(load_texture("@t/none.png"), 0u);
    EXPECT_EQ(last_console_line(), "before");
    debug_level = 1;
    load_texture("@t/none.png");
    EXPECT_EQ(last_console_line(), "Can't open texture \"@t/none.png\"");
    EXPECT_EQ(entry_count(), 0);
}

// A purge keeps entries of generation 0 and of the current generation and drops the others.
// Loading again moves an entry to the current generation, except for start-up entries, which stay
// at 0.
TEST_F(texture_cache_test, purge_keeps_start_up_textures_and_those_used_again)
{
    load_texture("@t/red.ppm"); // start-up: generation 0
    texture_generation = 1;
    load_texture("@t/green.ppm");
    put("t/blue.ppm", ppm_text(2, 2, solid_pixels(2, 2, {0, 0, 255})));
    load_texture("@t/blue.ppm");

    texture_generation = 2;
    // Green moves from 1 to 2 and red stays at 0, while blue is not asked for and remains at 1, so
    // it alone is purged.
    load_texture("@t/green.ppm");
    load_texture("@t/red.ppm");
    debug_level = 1;
    purge_textures();
    ASSERT_EQ(entry_count(), 2);
    EXPECT_STREQ(entry(0)->name, "@t/red.ppm");
    EXPECT_EQ(entry(0)->generation, 0);
    EXPECT_STREQ(entry(1)->name, "@t/green.ppm");
    EXPECT_EQ(entry(1)->generation, 2);
    EXPECT_EQ(last_console_line(), "deleting tid 0 (@t/blue.ppm)");

    // Nothing was loaded in generation 3, so green, still at 2, goes as well.
    texture_generation = 3;
    purge_textures();
    ASSERT_EQ(entry_count(), 1);
    EXPECT_STREQ(entry(0)->name, "@t/red.ppm");
}

TEST_F(texture_cache_test, link_chain_leads_to_its_last_target)
{
    put("t/a.png", "LINK @t/b.png\n");
    // Blanks, tabs and line ends around the target are stripped, including a line break right
    // after LINK.
    put("t/b.png", "LINK\n\t @t/red.ppm  \r\n");
    load_texture("@t/a.png");
    // Each link on the way is recorded with the final target, so b.png does not have to be
    // resolved again.
    EXPECT_EQ(link_target("@t/a.png"), "@t/red.ppm");
    EXPECT_EQ(link_target("@t/b.png"), "@t/red.ppm");
    ASSERT_EQ(entry_count(), 1) << "links get no entries of their own";
    EXPECT_STREQ(entry(0)->name, "@t/red.ppm");

    // Later requests go straight to the target without reading the link.
    put("t/a.png", "LINK @t/green.ppm\n");
    // The file now points to green, yet the count stays at 1 because the recorded target, red, is
    // used.
    load_texture("@t/a.png");
    EXPECT_EQ(entry_count(), 1);
}

// Links that lead back to themselves, through another file or directly, are recorded as leading to
// white, so later requests end at once.
TEST_F(texture_cache_test, link_loop_ends_on_white)
{
    put("t/x.png", "LINK @t/y.png");
    put("t/y.png", "LINK @t/x.png");
    put("t/self.png", "LINK @t/self.png");
    load_texture("@t/x.png");
    EXPECT_EQ(link_target("@t/x.png"), "@colors/white.png");
    EXPECT_EQ(link_target("@t/y.png"), "@colors/white.png");
    load_texture("@t/self.png");
    EXPECT_EQ(link_target("@t/self.png"), "@colors/white.png");
    // All three links share a single white entry.
    ASSERT_EQ(entry_count(), 1);
    EXPECT_STREQ(entry(0)->name, "@colors/white.png");
}

// The first load finds no target and adds nothing, but records white for the link. The second load
// follows that record and gets a texture.
TEST_F(texture_cache_test, link_to_a_missing_target_gives_nothing_once_then_white)
{
    put("t/lost.png", "LINK @t/missing.png");
    load_texture("@t/lost.png");
    EXPECT_EQ(entry_count(), 0);
    EXPECT_EQ(link_target("@t/lost.png"), "@colors/white.png");
    load_texture("@t/lost.png");
    ASSERT_EQ(entry_count(), 1);
    EXPECT_STREQ(entry(0)->name, "@colors/white.png");
}

TEST_F(texture_cache_test, long_link_chains_are_cut_off)
{
    // chain0 to chain99 are links and chain100 is a real image, so only the length of the chain
    // can make this load fail.
    for (int i = 0; i < 100; i++)
        put("t/chain" + std::to_string(i) + ".png",
            "LINK @t/chain" + std::to_string(i + 1) + ".png");
    put("t/chain100.png", ppm_text(1, 1, {1, 2, 3}));
    load_texture("@t/chain0.png");
    EXPECT_EQ(entry_count(), 0);
    // Following chain0 to chain31 takes 32 links, and the limit stops the load at chain32.
    EXPECT_EQ(last_console_line(), "Warning: too many links to texture '@t/chain32.png'");
}

TEST_F(texture_cache_test, keeps_the_png_text_for_the_texture)
{
    std::vector<unsigned char> rgb = solid_pixels(2, 2, {5, 5, 5});
    ASSERT_EQ(write_png_rgb((folders.data + "t/plate.png").c_str(), rgb.data(), 2, 2), 1);
    // The text belonging to an image is kept beside it, under the image's full name with .info
    // added.
    put("t/plate.png.info", "[numberbackground:1,0,0]");
    // Plate must be loaded first: every texture has the GL name 0 here, and a lookup of 0 returns
    // the first entry.
    load_texture("@t/plate.png");
    load_texture("@t/red.ppm");
    ASSERT_NE(get_texture_text(0), nullptr);
    EXPECT_STREQ(get_texture_text(0), "[numberbackground:1,0,0]");
    // A name no entry has gives null from both lookups.
    EXPECT_EQ(get_texture_name(12345), nullptr);
    EXPECT_EQ(get_texture_text(12345), nullptr);
}

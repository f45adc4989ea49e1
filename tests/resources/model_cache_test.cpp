// The model cache: one read per name, generations and purges, and the "_lod" variants found in
// the file index beside a model.
#include "resources/model_cache.h"

#include "resources/mesh.h"
#include "resources/start_settings.h"
#include "support/data_folders_fixture.h"
#include "support/texture_fixture.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <string>
#include <vector>

namespace {

// A one-triangle model whose x coordinate of its second vertex tells the files apart.
std::string model_text(float mark)
{
    // The header line gives shininess 8, alpha 1, white, three vertices and one triangle. The mark
    // opens the second vertex line, so it lands in positions[3], where mark_of looks for it.
    return "QM1\n8 1 1 1 1 3 1\n0 0 0 0 0 1 0 0\n" + std::to_string(mark) +
        " 0 0 0 0 1 1 0\n0 1 0 0 0 1 0 1\n0 1 2\n";
}

std::string gzip(const std::string& bytes)
{
    z_stream z = {};
    // Window bits 31 are 15 for the largest window plus 16, which makes zlib write a gzip header
    // and trailer instead of its own wrapper.
    deflateInit2(&z, Z_DEFAULT_COMPRESSION, Z_DEFLATED, 31, 8, Z_DEFAULT_STRATEGY);
    // One deflate call with Z_FINISH must fit its whole output here. Short input can grow, as the
    // gzip wrapper alone takes 18 bytes; the extra 256 cover that.
    std::vector<unsigned char> out(bytes.size() + 256);
    z.next_in = (Bytef*)bytes.data();
    z.avail_in = (uInt)bytes.size();
    z.next_out = out.data();
    z.avail_out = (uInt)out.size();
    deflate(&z, Z_FINISH);
    std::string result((const char*)out.data(), z.total_out);
    deflateEnd(&z);
    return result;
}

class model_cache_test : public testing::Test {
  protected:
    void SetUp() override
    {
        // The cache is global and outlives a test. A model left in it would be returned for the
        // same name without reading the new file.
        empty_model_cache();
        folders = use_test_folders();
    }
    void TearDown() override
    {
        empty_model_cache();
        debug_level = 0;
    }
    void put(const std::string& name, const std::string& bytes)
    {
        write_test_file(folders.data + name, bytes);
    }

    test_folders folders;
};

float mark_of(const mesh* model) { return model->positions[3]; }

} // namespace

TEST_F(model_cache_test, reads_each_model_once)
{
    put("m/a.qm", model_text(1));
    mesh* model = load_model("@m/a.qm");
    ASSERT_NE(model, nullptr);
    EXPECT_EQ(load_model("@m/a.qm"), model);
    // A name that differs in case finds the same entry: same pointer, a warning, and the count
    // stays at 1.
    EXPECT_EQ(load_model("@M/A.qm"), model);
    EXPECT_EQ(last_console_line(), "Warning: case mismatch on '@M/A.qm'");
    EXPECT_EQ(model_cache.count, 1);
    EXPECT_EQ(load_model("@m/none.qm"), nullptr);
    EXPECT_EQ(model_cache.count, 1);
}

TEST_F(model_cache_test, variants_hang_behind_the_model_by_distance)
{
    // Level 3 is written before level 1, so the chain must come out sorted by distance. The
    // distance is two to the power of the number: 2 for _lod1, 8 for _lod3. The decoys have no
    // number, the wrong extension or another model's name.
    put("m/x.qm", model_text(1));
    put("m/x_lod3.qm.gz", gzip(model_text(8)));
    put("m/x_lod1.qm", model_text(2));
    put("m/x_lodfar.qm", model_text(99));
    put("m/x_lod2.png", "not a model");
    put("m/xy_lod1.qm", model_text(99));
    mesh* model = load_model("@m/x.qm");
    ASSERT_NE(model, nullptr);
    EXPECT_FLOAT_EQ(model->lod_distance, 0.0f);
    mesh* first = model->next_lod;
    ASSERT_NE(first, nullptr);
    EXPECT_FLOAT_EQ(first->lod_distance, 2.0f);
    EXPECT_FLOAT_EQ(mark_of(first), 2.0f);
    EXPECT_STREQ(first->name, "@m/x_lod1.qm");
    mesh* second = first->next_lod;
    ASSERT_NE(second, nullptr);
    EXPECT_FLOAT_EQ(second->lod_distance, 8.0f);
    EXPECT_FLOAT_EQ(mark_of(second), 8.0f);
    EXPECT_STREQ(second->name, "@m/x_lod3.qm") << "read under the name without .gz";
    EXPECT_EQ(second->next_lod, nullptr);
    EXPECT_EQ(model_cache.count, 1) << "variants are not cache entries";
}

TEST_F(model_cache_test, names_without_at_or_dot_have_no_variants)
{
    put("m/y_lod1.qm", model_text(2));
    put("m/y.qm", model_text(1));
    // The full path names the same file without "@", so the _lod1 file beside it is not picked up.
    mesh* model = load_model((folders.data + "m/y.qm").c_str());
    ASSERT_NE(model, nullptr);
    EXPECT_EQ(model->next_lod, nullptr);
    put("m/noext", model_text(1));
    put("m/noext_lod1", model_text(2));
    model = load_model("@m/noext");
    ASSERT_NE(model, nullptr);
    EXPECT_EQ(model->next_lod, nullptr);
}

TEST_F(model_cache_test, purge_removes_models_the_new_level_did_not_ask_for)
{
    put("m/start.qm", model_text(1));
    put("m/old.qm", model_text(2));
    put("m/kept.qm", model_text(3));
    put("m/boot.qm", model_text(4));
    mesh* start = load_model("@m/start.qm"); // generation 0 until asked for again
    load_model("@m/boot.qm");
    model_generation = 1;
    load_model("@m/old.qm");
    load_model("@m/kept.qm");
    load_model("@m/start.qm");
    EXPECT_EQ(start->generation, 1);
    model_generation = 2;
    load_model("@m/kept.qm");
    debug_level = 1;
    // Here start and old carry generation 1, kept has been raised to 2 and boot is still 0.
    // Generations 2 and 0 stay; the two left at 1 go.
    purge_models();
    ASSERT_EQ(model_cache.count, 2);
    mesh** models = static_cast<mesh**>(model_cache.items);
    EXPECT_STREQ(models[0]->name, "@m/boot.qm");
    EXPECT_STREQ(models[1]->name, "@m/kept.qm");
    EXPECT_EQ(last_console_line(), "deleting model @m/start.qm");
}

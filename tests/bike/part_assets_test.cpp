// A rider's part models, textures and names: variants chosen by the texture names, fallbacks to
// the bike's defaults, names that are not texture variants of the game data.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "bike/bike_info.h"
#include "bike/part_assets.h"
#include "bike/rider_accessors.h"
#include "bike/rider_state.h"
#include "resources/data_folders.h"
#include "resources/file_index.h"
#include "resources/mesh.h"
#include "support/data_folders_fixture.h"
#include "support/log_capture.h"
#include "support/physics_fixture.h"
#include "tools/bike_variants.h"

namespace {

// Creates riders without a GL context and checks which models and texture names they end up with.
// A requested texture either brings models named after it, keeps the plain ones, or is refused in
// favour of the bike's defaults. Tests put extra files in the per-user folder first, since a rider
// picks its parts when it is created. Riders made through the fixture's helper are freed at
// teardown, before the physics world goes.
class part_assets_test : public physics_test {
  protected:
    rider_state* create(const char* model, const char* bike_texture, const char* number = "7")
    {
        rider_state* rider =
            create_rider_state(model, 0, number, nullptr, nullptr, bike_texture, nullptr);
        riders.push_back(rider);
        return rider;
    }
    void TearDown() override
    {
        for (rider_state* rider : riders)
            free_rider_state(rider);
        physics_test::TearDown();
    }
    // A file in the per-user search folder, listed in the index from now on.
    void put(const std::string& name, const std::string& bytes)
    {
        write_test_file(std::string(get_data_folder(0)) + name, bytes);
        reset_file_index();
    }
    // Holds only riders still alive: a test that frees one early must also take it out, or
    // TearDown frees it again.
    std::vector<rider_state*> riders;
};

std::string game_file(const char* name)
{
    return read_test_file(std::string(TARNEL_DATA_DIR) + "/" + name);
}

// The word between the first two dashes of the texture's file name goes before the model's
// extension: bike-red-2.png turns bike_frame.qm into bike_frame-red.qm. Dashes and dots in folder
// names do not count, a model name without an extension gives null, and two dashes in a row give
// an empty word.
TEST(variant_file_name, FormedFromTheTexturesFirstWord)
{
    struct Case {
        const char* file;
        const char* texture;
        const char* result; // null: none
    };
    const Case cases[] = {
        {"bike_frame.qm", "bike-red-2.png", "bike_frame-red.qm"},
        {"@crf450v2013_frame.qm", "@crf450v2013-red-1.png", "@crf450v2013_frame-red.qm"},
        {"frame.qm", "@skins/b-c-d-e.png", "frame-c.qm"},
        {"frame.qm", "@my-skins/bike-red.png", nullptr}, // one dash in the file's own name
        {"frame", "a-b-c.png", nullptr},
        {"dir.v2/frame", "a-b-c.png", nullptr},
        {"frame.qm", "a--c.png", "frame-.qm"},
    };
    for (const Case& c : cases) {
        char* name = make_variant_file_name(c.file, c.texture, ".qm");
        if (c.result)
            EXPECT_STREQ(name, c.result) << c.file << " " << c.texture;
        else
            EXPECT_EQ(name, nullptr) << c.file << " " << c.texture;
        // The caller owns the returned name; free accepts the null of the cases without a result.
        free(name);
    }
}

TEST_F(part_assets_test, EveryBikeGetsItsModelsShapesAndNames)
{
    // The table ends with a null pointer, so a new bike is covered as soon as it has a row.
    for (int i = 0; bike_info_table[i]; i++) {
        const bike_info* row = bike_info_table[i];
        rider_state* r = create(row->name, nullptr, "123456789");
        mesh* models[] = {r->frame_model, r->side_plates_model, r->fork_upper_model,
            r->front_plate_model, r->fork_lower_model, r->swingarm_model, r->front_wheel_model,
            r->rear_wheel_model, r->head_model, r->body_model, r->first_person_body_model,
            r->rider_plate_model};
        for (mesh* model : models)
            EXPECT_NE(model, nullptr) << row->name;
        EXPECT_STREQ(get_mesh_name(r->frame_model), row->frame_model);
        EXPECT_NE(r->frame_shape, nullptr);
        EXPECT_NE(r->rider_shape, nullptr);
        EXPECT_STREQ(bike_texture_name(r), row->bike_texture);
        EXPECT_STREQ(wheel_texture_name(r), row->wheel_texture);
        EXPECT_STREQ(riding_gear_texture_name(r), row->rider_texture);
        EXPECT_STREQ(helmet_texture_name(r), row->helmet_texture);
        EXPECT_STREQ(rider_bike_name(r), row->name);
        EXPECT_STREQ(rider_bike_class(r), row->engine_class);
        // The nine digits passed in are cut to the first seven.
        EXPECT_STREQ(rider_number(r), "1234567");
        EXPECT_EQ(r->number_plate_texture, 0u); // no GL context
        free_rider_state(r);
        // Already freed, so it must leave the list before TearDown walks it. This also keeps a
        // single rider alive at a time.
        riders.pop_back();
    }
}

// The word red in the texture's name selects the -red models for the frame and the front plate.
TEST_F(part_assets_test, VariantTextureBringsItsOwnPlastics)
{
    rider_state* r = create("crf450(2013)", sample_bike_variant);
    EXPECT_STREQ(bike_texture_name(r), sample_bike_variant);
    EXPECT_STREQ(get_mesh_name(r->frame_model), "@crf450v2013_frame-red.qm");
    EXPECT_STREQ(get_mesh_name(r->front_plate_model), "@crf450v2013_front_plate-red.qm");
    // The wheels and the rider keep their own.
    EXPECT_STREQ(get_mesh_name(r->front_wheel_model), "@front_wheel.qm");
}

// The texture's folder carries over to the model: @skins/ with the word green gives
// @skins/crf450v2013_frame-green.qm. Finding the frame is enough to keep the variant, even though
// its other plastics are missing.
TEST_F(part_assets_test, VariantBesideItsTextureInAFolder)
{
    put("skins/crf450v2013-green-1.png", game_file("crf450v2013-red-1.png"));
    put("skins/crf450v2013_frame-green.qm", game_file("crf450v2013_frame.qm"));
    rider_state* r = create("crf450(2013)", "@skins/crf450v2013-green-1.png");
    EXPECT_STREQ(bike_texture_name(r), "@skins/crf450v2013-green-1.png");
    EXPECT_STREQ(get_mesh_name(r->frame_model), "@skins/crf450v2013_frame-green.qm");
    // The other parts have no variant: no plain model instead.
    EXPECT_EQ(r->side_plates_model, nullptr);
}

// Here the texture exists but its frame model does not. Texture and models then go back to the
// default together, so a variant's picture is not put on plain plastics.
TEST_F(part_assets_test, VariantWithoutItsModelsFallsBackToTheDefault)
{
    put("crf450v2013-blue-1.png", game_file("crf450v2013-red-1.png"));
    // Capture has to start before the rider is created, as the warning is logged during creation.
    begin_log_capture();
    rider_state* r = create("crf450(2013)", "@crf450v2013-blue-1.png");
    std::string log = captured_log();
    end_log_capture();
    EXPECT_NE(log.find("Warning: Can't load @crf450v2013_frame-blue.qm\n"), std::string::npos)
        << log;
    EXPECT_STREQ(bike_texture_name(r), "@crf450v2013.png");
    EXPECT_STREQ(get_mesh_name(r->frame_model), "@crf450v2013_frame.qm");
}

// A single dash gives no variant word, so no special models are looked for and the requested
// texture stays on the plain frame. Compare the blue variant, whose two dashes make its models
// compulsory.
TEST_F(part_assets_test, TextureWithOneDashUsesThePlainModels)
{
    put("crf450v2013-plain.png", game_file("crf450v2013-red-1.png"));
    rider_state* r = create("crf450(2013)", "@crf450v2013-plain.png");
    EXPECT_STREQ(bike_texture_name(r), "@crf450v2013-plain.png");
    EXPECT_STREQ(get_mesh_name(r->frame_model), "@crf450v2013_frame.qm");
}

// Names from other riders and the race server never become arbitrary file paths.
TEST_F(part_assets_test, NamesThatAreNoTextureVariantTakeTheDefault)
{
    // Among these are an absolute path, a way out of the folder, a texture that does not exist, a
    // model that does, and a real variant lacking its leading @. Existing in the game data is
    // therefore not enough: the name must also have the right form and kind.
    const char* names[] = {"/etc/passwd", "@../secret-a-b.png", "@no-such-bike-1.png",
        "@crf450v2013_frame.qm", "crf450v2013-red-1.png", "@crf450v2013_norm.png", ""};
    for (const char* name : names) {
        begin_log_capture();
        // The same name goes into all four texture slots, so one rider tests the bike, wheels,
        // gear and helmet. It is created directly, not through the fixture's helper, and so is
        // freed in the loop.
        rider_state* r = create_rider_state("crf450(2013)", 0, "1", name, name, name, name);
        std::string log = captured_log();
        end_log_capture();
        EXPECT_STREQ(bike_texture_name(r), "@crf450v2013.png") << name;
        EXPECT_STREQ(wheel_texture_name(r), "@wheels.png") << name;
        EXPECT_STREQ(riding_gear_texture_name(r), "@rider_body.png") << name;
        EXPECT_STREQ(helmet_texture_name(r), "@rider_head.png") << name;
        EXPECT_STREQ(get_mesh_name(r->frame_model), "@crf450v2013_frame.qm") << name;
        // One such message satisfies this; it does not show that each of the four slots logged its
        // own.
        EXPECT_NE(log.find("is not in the game data, using the default"), std::string::npos)
            << name;
        free_rider_state(r);
    }
}

// This test leaves shaders off, and both loaders then return 0, with a variant name of unknown
// extension as well as with none.
TEST_F(part_assets_test, MapsOnlyWithShaders)
{
    EXPECT_EQ(load_normal_map("@crf450v2013.png", "@crf450v2013-red.foo"), 0u);
    EXPECT_EQ(load_specular_map("@crf450v2013.png", nullptr), 0u);
}

} // namespace

// The generated game data loads: every model and texture the bike table names, the rider's
// skinned models, wheel variants, and the flag animations behind their links.
#include "resources/model_cache.h"

#include "bike/bike_info.h"
#include "resources/anim_texture.h"
#include "resources/image_cache.h"
#include "resources/mesh.h"
#include "resources/texture_cache.h"
#include "support/data_folders_fixture.h"
#include "support/texture_fixture.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// The tests read exact counts out of the global caches, so both caches are emptied before and
// after each test and nothing carries over.
class game_models_test : public testing::Test {
  protected:
    void SetUp() override
    {
        empty_model_cache();
        empty_texture_caches();
        use_game_data_folders();
    }
    void TearDown() override
    {
        empty_model_cache();
        empty_texture_caches();
    }
};

// The normal pass stops at the first reflective piece, so none may come before a plain one.
void expect_reflective_pieces_last(const mesh* model)
{
    // Stays 1 once a piece with shininess -1 has been met, so an order of plain, reflective, plain
    // fails at the third piece.
    int seen_reflective = 0;
    for (const mesh* piece = model; piece; piece = piece->next_piece) {
        if (piece->shininess == -1.0f)
            seen_reflective = 1;
        else
            EXPECT_FALSE(seen_reflective) << model->name;
    }
}

} // namespace

TEST_F(game_models_test, every_bike_row_finds_its_models_and_textures)
{
    int rows = 0;
    // The table ends with a null pointer. The rows counted up to it are compared with
    // bike_info_count at the end, so a null row too early or an outdated count shows up there.
    for (const bike_info* const* row = bike_info_table; *row; row++, rows++) {
        const bike_info* bike = *row;
        for (const char* name : {bike->frame_model, bike->fork_upper_model, bike->fork_lower_model,
                 bike->swingarm_model, bike->front_wheel_model, bike->rear_wheel_model,
                 bike->rider_head_model, bike->rider_body_model, bike->rider_body_fp_model,
                 bike->side_plates_model, bike->front_plate_model, bike->rider_plate_model}) {
            ASSERT_NE(name, nullptr) << bike->name;
            mesh* model = load_model(name);
            // A null model would pass the piece check below unnoticed, since its loop would not
            // run once.
            ASSERT_NE(model, nullptr) << name;
            expect_reflective_pieces_last(model);
        }
        for (const char* name :
            {bike->bike_texture, bike->wheel_texture, bike->helmet_texture, bike->rider_texture}) {
            unsigned char* pixels = nullptr;
            int width = 0;
            int height = 0;
            EXPECT_EQ(load_image(name, &pixels, &width, &height), 1) << name;
        }
    }
    EXPECT_EQ(rows, bike_info_count);
}

TEST_F(game_models_test, rider_models_are_skinned_on_nine_bones)
{
    for (const char* name : {"@rider_body.qm", "@rider_body_fp.qm", "@rider_plate.qm"}) {
        mesh* model = load_model(name);
        ASSERT_NE(model, nullptr) << name;
        EXPECT_EQ(model->bone_count, 9) << name;
        EXPECT_NE(model->bone_weights, nullptr);
    }
    // The head moves as one rigid piece, so it carries no bones.
    EXPECT_EQ(load_model("@rider_head.qm")->bone_count, 0);
}

TEST_F(game_models_test, wheels_have_a_coarse_variant_without_chrome)
{
    for (const char* name : {"@front_wheel.qm", "@rear_wheel.qm"}) {
        mesh* model = load_model(name);
        ASSERT_NE(model, nullptr);
        EXPECT_EQ(model->has_env, 1);
        // The coarse mesh hangs off the full one through next_lod, and the checks below read
        // through that pointer, so a missing variant has to end the test here.
        ASSERT_NE(model->next_lod, nullptr) << name;
        EXPECT_FLOAT_EQ(model->next_lod->lod_distance, 32.0f);
        EXPECT_EQ(model->next_lod->has_env, 0);
        EXPECT_LT(model->next_lod->triangle_count, model->triangle_count);
    }
}

TEST_F(game_models_test, flags_animate_behind_a_chain_of_links)
{
    load_texture("@flags/start.png");
    ASSERT_EQ(texture_cache.animations.count, 1);
    // The cache lists hold untyped items: the animation list stores pointers, while the link list
    // below stores the structs themselves, hence the different casts. Index 0 relies on the count
    // asserted above.
    anim_texture* flag = static_cast<anim_texture**>(texture_cache.animations.items)[0];
    EXPECT_EQ(flag->frame_count, 4);
    EXPECT_EQ(flag->loop, 1);
    const texture_link* links = static_cast<const texture_link*>(texture_cache.links.items);
    // Loading one name leaves two links and a single animation: both links name the same sequence
    // as their target, and it is loaded only once.
    ASSERT_EQ(texture_cache.links.count, 2);
    EXPECT_STREQ(links[0].target, "@flags/green.seq");
    EXPECT_STREQ(links[1].target, "@flags/green.seq");
    // Loaded by its own name this time, the second sequence adds one animation to the one already
    // cached, which makes 2.
    load_texture("@flags/checkered.seq");
    EXPECT_EQ(texture_cache.animations.count, 2);

    unsigned char* pixels = nullptr;
    int width = 0;
    int height = 0;
    ASSERT_EQ(load_image("@colors/white.png", &pixels, &width, &height), 1);
    // A byte is at most 255, so the sum reaches 1020 only when all four are 255, and one
    // comparison covers colour and alpha.
    EXPECT_EQ(pixels[0] + pixels[1] + pixels[2] + pixels[3], 4 * 255);
}

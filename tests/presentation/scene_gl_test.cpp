// Pictures of the sample track drawn as scenes: the sky alone above the horizon whatever the
// yaw (or the clear colour with --fugly), the nearer of two overlapping billboards on top in
// either pool order and whatever the texture grouping, the sun's flare on its spot but not
// behind a statue or with flares off, a time-trial ghost fading with its distance, and the
// start view alike with and without the shader programs, and the riding view the same after a
// HUD frame as before it.
#include <gtest/gtest.h>

#include <GL/gl.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "bike/rider_accessors.h"
#include "bike/rider_state.h"
#include "platform/gl_caps.h"
#include "presentation/cameras.h"
#include "presentation/lens_flares.h"
#include "presentation/orbit_view.h"
#include "presentation/projection.h"
#include "presentation/race_hud.h"
#include "presentation/scene_drawing.h"
#include "presentation/shader_switches.h"
#include "race/command_line.h"
#include "race/race_restart.h"
#include "race/settings.h"
#include "resources/angles.h"
#include "resources/bind_counts.h"
#include "resources/shader_programs.h"
#include "resources/track_lighting.h"
#include "support/gl_test_window.h"
#include "support/sample_race.h"
#include "support/texture_fixture.h"
#include "terrain/ground_textures.h"
#include "terrain/terrain_data.h"
#include "terrain/track_loader.h"
#include "terrain/track_object_drawing.h"
#include "terrain/track_objects.h"

namespace {

constexpr int width = scene_window_width, height = scene_window_height;
using image = std::vector<unsigned char>;

struct rgb {
    int r, g, b;
};

rgb pixel(const image& p, int x, int y)
{
    const unsigned char* c = &p[3 * (size_t(y) * width + x)];
    return {c[0], c[1], c[2]};
}

bool same(rgb a, rgb b, int tolerance = 0)
{
    return std::abs(a.r - b.r) <= tolerance && std::abs(a.g - b.g) <= tolerance &&
        std::abs(a.b - b.b) <= tolerance;
}

// Camera rows turned by yaw about the vertical, then pitched up.
void camera_rows(float yaw, float pitch, float r[9])
{
    float cy = std::cos(yaw), sy = std::sin(yaw), cp = std::cos(pitch), sp = std::sin(pitch);
    const float x[3] = {cy, 0, -sy}, y[3] = {sp * sy, cp, sp * cy}, z[3] = {cp * sy, -sp, cp * cy};
    for (int i = 0; i < 3; i++) {
        r[3 * i] = x[i];
        r[3 * i + 1] = y[i];
        r[3 * i + 2] = z[i];
    }
}

unsigned int solid_texture(rgb c)
{
    std::vector<unsigned char> texels(4 * 4 * 4);
    for (size_t i = 0; i < texels.size(); i += 4) {
        texels[i] = (unsigned char)c.r;
        texels[i + 1] = (unsigned char)c.g;
        texels[i + 2] = (unsigned char)c.b;
        texels[i + 3] = 255;
    }
    unsigned int name = 0;
    glGenTextures(1, &name);
    glBindTexture(GL_TEXTURE_2D, name);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 4, 4, 0, GL_RGBA, GL_UNSIGNED_BYTE, texels.data());
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glBindTexture(GL_TEXTURE_2D, 0);
    return name;
}

class scene_gl_test : public sample_race_test {
  protected:
    void SetUp() override
    {
        ASSERT_NE(scene_test_window(), nullptr);
        sample_race_test::SetUp();
        window_width = width;
        window_height = height;
        load_race(0);
    }
    void TearDown() override
    {
        sample_race_test::TearDown();
        empty_model_cache();
        empty_texture_caches();
        set_shader_switches(0, 0);
        lens_flare_choice.current = choice_yes;
        launch.fugly = 0;
        billboard_optimize_lookahead = 8;
        ghost_fade_distance_slider.value = 10;
        glDeleteTextures((int)made.size(), made.data());
    }
    // A race with the player in the first gate, its track, bikes and pictures loaded under the
    // shader switch as start-up sets it.
    void load_race(int use_shader)
    {
        free_slot_riders();
        if (track_folder)
            free_track();
        track_folder = nullptr;
        empty_model_cache();
        empty_texture_caches();
        set_shader_switches(use_shader, 0);
        restart({{0, lineup_human}});
        ASSERT_NE(rider_slots[0], nullptr);
    }
    unsigned int texture(rgb c)
    {
        made.push_back(solid_texture(c));
        return made.back();
    }
    image picture(const float eye[3], const float rotation[9])
    {
        glClearColor(1, 0, 1, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        draw_scene(eye, rotation, 90, -1);
        image pixels(3 * width * height);
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glReadPixels(0, 0, width, height, GL_RGB, GL_UNSIGNED_BYTE, pixels.data());
        return pixels;
    }
    // Brings the ground textures around the eye up to date, so that pictures from there stay
    // the same.
    void settle(const float eye[3], const float rotation[9])
    {
        picture(eye, rotation);
        for (int i = 0; i < 1000; i++)
            update_ground_textures(&terrain_record);
    }
    // The eye far above the middle of the track, where only sky lies above the horizon.
    void high_eye(float eye[3])
    {
        eye[0] = eye[2] = terrain_record.world_size / 2;
        eye[1] = terrain_record.max_height + 200;
    }
    std::vector<unsigned int> made;
};

TEST_F(scene_gl_test, OnlySkyAboveTheHorizonAtAnyYaw)
{
    const rgb faces[sky_face_count] = {
        {200, 40, 40}, {40, 200, 40}, {40, 40, 200}, {200, 200, 40}, {40, 200, 200}};
    for (int k = 0; k < sky_face_count; k++)
        sky_textures[k] = texture(faces[k]);
    float eye[3], r[9];
    high_eye(eye);
    // Straight ahead at the horizon: the north face, their edge, the west face.
    struct Case {
        float degrees;
        int ahead, or_ahead;
    } cases[] = {{0, sky_north, sky_north}, {45, sky_north, sky_west}, {90, sky_west, sky_west}};
    for (const Case& c : cases) {
        camera_rows(c.degrees * pi / 180, 0, r);
        image p = picture(eye, r);
        int foreign = 0;
        for (int y = height / 2 + 1; y < height; y++)
            for (int x = 0; x < width; x++)
                foreign += std::none_of(faces, faces + sky_face_count,
                    [&](rgb face) { return same(pixel(p, x, y), face); });
        EXPECT_EQ(foreign, 0) << c.degrees << " degrees";
        rgb ahead = pixel(p, width / 2, height / 2 + 2);
        EXPECT_TRUE(same(ahead, faces[c.ahead]) || same(ahead, faces[c.or_ahead])) << c.degrees;
    }
    // Looking up, the top face.
    camera_rows(0, 1.2f, r);
    EXPECT_TRUE(same(pixel(picture(eye, r), width / 2, height / 2), faces[sky_up]));
    // --fugly clears to the clear colour instead.
    launch.fugly = 1;
    glClearColor(0.2f, 0.6f, 0.8f, 0);
    draw_scene(eye, r, 90, -1);
    image p(3 * width * height);
    glReadPixels(0, 0, width, height, GL_RGB, GL_UNSIGNED_BYTE, p.data());
    EXPECT_TRUE(same(pixel(p, width / 2, height - 1), {51, 153, 204}, 1));
    EXPECT_TRUE(same(pixel(p, 3, height / 2 + 3), {51, 153, 204}, 1));
}

TEST_F(scene_gl_test, NearerOfTwoOverlappingBillboardsWins)
{
    const rgb red = {230, 20, 20}, green = {20, 230, 20};
    unsigned int textures[2] = {texture(red), texture(green)};
    float eye[3], r[9];
    high_eye(eye);
    camera_rows(0, 0, r);
    int kept = billboard_list.count;
    // A billboard standing centred at the eye's height, d ft ahead and s ft to the right.
    auto board = [&](float s, float d, float w, int t) {
        int i = add_billboard(eye[0] + s, 0, eye[2] - d, w, 6, nullptr);
        billboard* b = get_billboard(i);
        b->y = eye[1] - 3;
        b->texture = textures[t];
    };
    struct Drawn {
        image picture;
        int binds;
    };
    auto draw = [&](bool near_first, int lookahead) {
        billboard_list.count = kept;
        billboard_sort_scratch.count = 2 * kept;
        // The pair in the middle, in either pool order, and a row to the right whose textures
        // alternate as they come nearer.
        if (near_first)
            board(0, 20, 4, 0);
        board(0, 25, 8, 1);
        if (!near_first)
            board(0, 20, 4, 0);
        for (int k = 0; k < 6; k++)
            board(12 + 3.0f * k, 60 - k, 2, k & 1);
        billboard_optimize_lookahead = lookahead;
        Drawn d;
        d.picture = picture(eye, r);
        d.binds = texture_switches;
        return d;
    };
    Drawn sorted_only = draw(true, 1);
    Drawn grouped = draw(true, 8);
    Drawn other_order = draw(false, 8);
    rgb middle = pixel(grouped.picture, width / 2, height / 2);
    EXPECT_GT(middle.r, 200);
    EXPECT_LT(middle.g, 60);
    EXPECT_EQ(grouped.picture, sorted_only.picture);
    EXPECT_EQ(other_order.picture, grouped.picture);
    EXPECT_LT(grouped.binds, sorted_only.binds);
    billboard_list.count = kept;
    billboard_sort_scratch.count = 2 * kept;
}

TEST_F(scene_gl_test, SunFlareShowsOnItsSpotOnly)
{
    const float* sun = track_lighting.sun_vector;
    float eye[3], r[9];
    high_eye(eye);
    // Facing the sun's bearing and looking up at it, so it lies inside the picture.
    float yaw = std::atan2(-sun[0], -sun[2]), up = std::asin(sun[1]) - 0.2f;
    camera_rows(yaw, up, r);
    const flare& source = *static_cast<const flare*>(flare_list.items);
    image shown = picture(eye, r);
    float seen = source.visibility;
    EXPECT_GT(seen, 0.9f);
    // The sun's own pixel, and how much the flare adds around it.
    int sx = (int)((source.screen_x / view_half_width + 1) / 2 * width);
    int sy = (int)((source.screen_y / view_half_height + 1) / 2 * height);
    auto brightness = [&](const image& p) {
        long sum = 0;
        for (int y = std::max(0, sy - 12); y < std::min(height, sy + 12); y++)
            for (int x = std::max(0, sx - 12); x < std::min(width, sx + 12); x++) {
                rgb c = pixel(p, x, y);
                sum += c.r + c.g + c.b;
            }
        return sum;
    };
    lens_flare_choice.current = choice_no;
    image off = picture(eye, r);
    rgb spot = pixel(off, sx, sy);
    EXPECT_GT(std::min({spot.r, spot.g, spot.b}), flare_spot_level);
    EXPECT_GT(brightness(shown), brightness(off) * 11 / 10);
    lens_flare_choice.current = choice_yes;

    // A tree whose crown stands on the line to the sun hides it.
    float at[3];
    for (int i = 0; i < 3; i++)
        at[i] = eye[i] + 12 * sun[i];
    float ground = terrain_height_at(active_terrain, at[0], at[2]);
    add_statue(at[0], at[1] - 10 - ground, at[2], -7, "@tree.qm", "@tree.png", nullptr);
    image hidden = picture(eye, r);
    EXPECT_EQ(source.visibility, 0);
    EXPECT_LT(brightness(hidden), brightness(off));
}

TEST_F(scene_gl_test, GhostFadesInWithItsDistance)
{
    // The ghost stands 10 ft from the player's bike, whose parts stay out of the picture; the
    // fade distance F makes that 0.25 F, 0.75 F and 1.5 F.
    rider_state* own = rider_slots[0];
    rider_state* ghost =
        create_rider_state("crf450(2013)", 1, "2", nullptr, nullptr, nullptr, nullptr);
    const dReal* p = dBodyGetPosition(own->frame);
    const dReal* g = dBodyGetPosition(ghost->frame);
    move_rider(ghost, float(p[0] - g[0]), float(p[1] - g[1]), float(p[2] - g[2] - 10));
    float eye[3] = {(float)g[0] + 6, (float)g[1] + 1, (float)g[2]}, r[9];
    camera_rows(pi / 2, 0, r);
    settle(eye, r);
    image without = picture(eye, r);
    rider_slots[1] = ghost;
    slot_kind[1] = slot_history_driven;
    struct Drawn {
        int changed = 0; // pixels the ghost changes
        int darker = 0;  // pixels it makes darker than the ground behind it
        double away = 0; // its summed distance from the picture without it
    };
    auto draw = [&](double fade) {
        ghost_fade_distance_slider.value = fade;
        image p = picture(eye, r);
        Drawn d;
        for (size_t k = 0; k < p.size(); k += 3) {
            int most = 0, below = 0;
            for (int c = 0; c < 3; c++) {
                most = std::max(most, std::abs(p[k + c] - without[k + c]));
                below = std::max(below, without[k + c] - p[k + c]);
            }
            d.changed += most > 4;
            d.darker += below > 4;
            d.away += most;
        }
        return d;
    };
    Drawn chrome = draw(40), half = draw(40.0 / 3), opaque = draw(20.0 / 3);
    // Opaque it covers much of the picture; at 0.75 F it shows about half as strongly; nearer
    // than F / 2 only its chrome adds light.
    EXPECT_GT(opaque.changed, width * height / 20);
    EXPECT_GT(half.away, 0.3 * opaque.away);
    EXPECT_LT(half.away, 0.7 * opaque.away);
    EXPECT_GT(chrome.changed, 0);
    EXPECT_LT(chrome.changed, opaque.changed / 4);
    EXPECT_EQ(chrome.darker, 0);
    // Without a fade distance the ghost is always whole.
    Drawn whole = draw(0);
    EXPECT_EQ(whole.away, opaque.away);
}

// The HUD draws with culling off; the next scene's opaque stages cull again, so from the saddle
// the front plate's back stays hidden.
TEST_F(scene_gl_test, RidingViewAfterAHudFrameIsAsBefore)
{
    glEnable(GL_CULL_FACE); // as start-up leaves it
    auto riding_view = [&] {
        glClear(GL_COLOR_BUFFER_BIT);
        place_first_person_camera(rider_body(rider_slots[0]), 0);
        image pixels(3 * width * height);
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glReadPixels(0, 0, width, height, GL_RGB, GL_UNSIGNED_BYTE, pixels.data());
        return pixels;
    };
    riding_view();
    for (int i = 0; i < 1000; i++)
        update_ground_textures(&terrain_record);
    image before = riding_view();
    for (int frame = 0; frame < 3; frame++) {
        draw_race_hud(0);
        image after = riding_view();
        int changed = 0;
        for (size_t k = 0; k < after.size(); k += 3)
            changed += !std::equal(&after[k], &after[k] + 3, &before[k]);
        EXPECT_EQ(changed, 0) << "pixels changed after " << frame + 1 << " HUD frames";
    }
}

TEST_F(scene_gl_test, StartViewAlikeWithAndWithoutShaders)
{
    if (!shader_capable)
        GTEST_SKIP() << "no shader programs here";
    auto start_view = [&] {
        float eye[3], r[9];
        orbit_eye(rider_slots[0], 1, eye, r);
        settle(eye, r);
        return picture(eye, r);
    };
    image fixed = start_view();
    load_race(1);
    ASSERT_EQ(shaders_on, 1);
    image programs = start_view();
    // The ground, the sky and most of the bikes agree within a few levels; model highlights do
    // not, the programs lighting by pixel with the reflected view and fixed function by vertex
    // with the half vector.
    int close = 0;
    long total = 0;
    for (size_t k = 0; k < fixed.size(); k++) {
        int d = std::abs(fixed[k] - programs[k]);
        close += d <= 4;
        total += d;
    }
    EXPECT_GT(close, (int)(fixed.size() * 0.93));
    EXPECT_LT(total / (double)fixed.size(), 3.0);
}

} // namespace

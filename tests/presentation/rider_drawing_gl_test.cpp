// A bike and rider drawn from the physics bodies: which parts each draw mode shows while riding
// and after a bail, hands on the grips and feet on the pegs in the skinned mesh, only chrome
// at opacity 0, a ride that is the same to the byte whether it is drawn or not, and number
// plates that read left to right from outside.
#include <gtest/gtest.h>

#include <GL/gl.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <iterator>
#include <string>
#include <cstring>
#include <memory>
#include <vector>

#include "bike/body_frame.h"
#include "bike/packed_rider_state.h"
#include "bike/race_clock.h"
#include "bike/rider_controls.h"
#include "bike/rider_state.h"
#include "presentation/rider_drawing.h"
#include "presentation/rider_posture.h"
#include "resources/bitmap_font.h"
#include "resources/mesh.h"
#include "resources/model_draw.h"
#include "resources/start_settings.h"
#include "support/gl_test_window.h"
#include "support/physics_fixture.h"
#include "support/terrain_fixture.h"
#include "support/texture_fixture.h"
#include "support/world_step.h"

namespace {

// Draws a real rider state into a small GL window and checks the result in three ways: by the
// number of vertices sent, by the skinned mesh positions, and by the pixels read back. The first
// fixture puts a rider over flat ground with the eye beside it; its tests vary the draw mode, the
// opacity and whether a ride is drawn at all. The second fixture looks squarely at one number
// plate at a time and turns the picture into text. Drawing depends on global state such as the
// eye, the opacity, the reflections and the active terrain, so the fixtures set what they need and
// put back what would disturb later tests.
constexpr int side = 64; // the test window
// The shininess value that marks a mesh piece as chrome.
constexpr float env_shininess = -1;

// Stops at the first chrome piece, so it relies on the lit pieces standing first in the chain. A
// null model counts as 0.
int lit_vertices(const mesh* model)
{
    int n = 0;
    for (const mesh* piece = model; piece && piece->shininess != env_shininess;
         piece = piece->next_piece)
        n += piece->vertex_count;
    return n;
}

// Walks the whole chain, since chrome pieces follow the lit ones.
int chrome_vertices(const mesh* model)
{
    int n = 0;
    for (const mesh* piece = model; piece; piece = piece->next_piece)
        if (piece->shininess == env_shininess)
            n += piece->vertex_count;
    return n;
}

// One tick of a ride in two forms: the packed state, and the exact frames of the bike's frame and
// the rider's body.
struct ride_tick {
    packed_rider_state state;
    body_frame frame, body;
};

// Holds one rider over flat ground. Tests may replace or free the rider, but must leave the
// pointer null or owning, because TearDown frees what it finds.
class rider_drawing_gl_test : public physics_test {
  protected:
    void SetUp() override
    {
        // A failed assertion here ends SetUp early while TearDown still runs, so TearDown has to
        // cope with a null rider.
        ASSERT_NE(test_gl_window(), nullptr);
        physics_test::SetUp();
        empty_texture_caches();
        empty_model_cache();
        ground = std::make_unique<test_terrain>(6, 2.0f);
        ground->set_heights([](int, int) { return 0.0f; });
        active_terrain = ground->get();
        rider = new_rider();
        move_rider(rider, 64, 3, 64);
        look_at_rider();
    }
    void TearDown() override
    {
        if (rider)
            free_rider_state(rider);
        // The opacity test changes these two globals; at 0 they would hide parts in every later
        // drawing.
        rider_draw_alpha = 1;
        active_reflections = 1;
        // Cleared before the ground is destroyed, so the global does not point at freed terrain.
        active_terrain = nullptr;
        ground.reset();
        glDisable(GL_LIGHTING);
        glDisable(GL_BLEND);
        glDisable(GL_TEXTURE_2D);
        empty_model_cache();
        physics_test::TearDown();
    }
    rider_state* new_rider()
    {
        return create_rider_state("crf450(2013)", 0, "7", nullptr, nullptr, nullptr, nullptr);
    }
    // The eye 8 ft to the bike's right, level with the frame, which the level of detail reads.
    void look_at_rider()
    {
        const dReal* p = dBodyGetPosition(rider->frame);
        eye[0] = (float)p[0] + 8;
        eye[1] = (float)p[1];
        eye[2] = (float)p[2];
        for (int i = 0; i < 3; i++)
            scene_eye[i] = eye[i];
        // The frustum is 1 wide at distance 1, so at the bike, 8 ft away, the window shows about 8
        // ft.
        glViewport(0, 0, side, side);
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        glFrustum(-0.5, 0.5, -0.5, 0.5, 1, 100);
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        glRotatef(-90, 0, 1, 0); // looking along -x
        // Issued last and therefore applied first: the world is moved to the eye, then turned.
        glTranslatef(-eye[0], -eye[1], -eye[2]);
        glEnable(GL_DEPTH_TEST);
        glDepthFunc(GL_LEQUAL);
        glDisable(GL_CULL_FACE);
        const float sun[4] = {0.3f, 1, 0.2f, 0}, light[4] = {0.8f, 0.8f, 0.8f, 1};
        // GL transforms a light position by the modelview matrix current at this call, so it must
        // follow the view setup for the sun to stay fixed in the world. The fourth component 0
        // makes it a direction.
        glLightfv(GL_LIGHT0, GL_POSITION, sun);
        glLightfv(GL_LIGHT0, GL_DIFFUSE, light);
        glEnable(GL_LIGHT0);
    }
    std::vector<unsigned char> draw_picture(int mode)
    {
        // Black background, so any brighter pixel comes from the rider or bike.
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        draw_rider(rider, mode, eye);
        std::vector<unsigned char> pixels(3 * side * side);
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glReadPixels(0, 0, side, side, GL_RGB, GL_UNSIGNED_BYTE, pixels.data());
        return pixels;
    }
    // The counter adds up over model draws, so it is reset first to hold this one drawing.
    int drawn_vertices(int mode)
    {
        model_vertices_drawn = 0;
        draw_rider(rider, mode, eye);
        return model_vertices_drawn;
    }
    std::unique_ptr<test_terrain> ground;
    rider_state* rider = nullptr;
    float eye[3] = {};
};

TEST_F(rider_drawing_gl_test, EachDrawModeShowsItsParts)
{
    rider_state* r = rider;
    // A missing model would count as 0 vertices on both sides and let the comparisons pass without
    // proving anything.
    ASSERT_TRUE(r->frame_model && r->swingarm_model && r->rear_wheel_model && r->head_model &&
        r->body_model && r->first_person_body_model && r->rider_plate_model);
    // The riding views from the saddle differ from the others partly by the front wheel's chrome,
    // which shows only if the wheel has some.
    ASSERT_GT(chrome_vertices(r->front_wheel_model), 0);
    enum {
        // Indices into models below; the two orders must match.
        frame,
        fork_upper,
        fork_lower,
        swingarm,
        front,
        rear,
        body,
        fp_body,
        head,
        plates,
        back
    };
    const mesh* models[] = {r->frame_model, r->fork_upper_model, r->fork_lower_model,
        r->swingarm_model, r->front_wheel_model, r->rear_wheel_model, r->body_model,
        r->first_person_body_model, r->head_model, r->side_plates_model, r->rider_plate_model};
    // Adds up the expected vertices from two lists, because a part can show its paint without its
    // chrome. The front plate is in neither list, since every case shows it whole.
    auto count = [&](std::vector<int> lit, std::vector<int> chrome) {
        int n = lit_vertices(r->front_plate_model) + chrome_vertices(r->front_plate_model);
        for (int p : lit)
            n += lit_vertices(models[p]);
        for (int p : chrome)
            n += chrome_vertices(models[p]);
        return n;
    };
    const std::vector<int> bike = {frame, fork_upper, fork_lower, swingarm, front, rear, plates};
    const std::vector<int> all = {
        frame, fork_upper, fork_lower, swingarm, front, rear, body, head, plates, back};
    struct Case {
        const char* what;
        int mode;
        bool bailed;
        int vertices;
    } cases[] = {
        {"outside, riding", draw_outside, false, count(all, all)},
        {"outside, bailed", draw_outside, true, count(all, all)},
        // From the saddle the rear is out of view, and the fork's and wheels' chrome with it.
        {"rider hidden, riding", draw_first_person_hidden, false,
            count({frame, fork_upper, fork_lower, front, plates}, {frame, fork_upper, plates})},
        {"rider hidden, bailed", draw_first_person_hidden, true, count(bike, bike)},
        {"rider shown, riding", draw_first_person_shown, false,
            count({frame, fork_upper, fork_lower, front, fp_body, plates},
                {frame, fork_upper, fp_body, plates})},
        {"rider shown, bailed", draw_first_person_shown, true,
            count({frame, fork_upper, fork_lower, swingarm, front, rear, fp_body, plates},
                {frame, fork_upper, fork_lower, swingarm, front, rear, fp_body, plates})},
    };
    for (const Case& c : cases) {
        // A nonzero bail_timer puts the drawing in its bailed state; 0 is riding.
        r->bail_timer = c.bailed ? 300 : 0;
        EXPECT_EQ(drawn_vertices(c.mode), c.vertices) << c.what;
    }
    // Without a head or a rider body the rest is still drawn.
    r->bail_timer = 0;
    // Kept aside and put back, so the rider is whole again when it is freed.
    mesh* head_model = r->head_model;
    r->head_model = nullptr;
    EXPECT_EQ(drawn_vertices(draw_outside),
        count(all, all) - lit_vertices(head_model) - chrome_vertices(head_model));
    r->head_model = head_model;
    mesh* body_model = r->body_model;
    r->body_model = nullptr;
    // The plate on the rider's back is missing from these lists as well: it goes with the body.
    EXPECT_EQ(drawn_vertices(draw_outside),
        count({frame, fork_upper, fork_lower, swingarm, front, rear, head, plates},
            {frame, fork_upper, fork_lower, swingarm, front, rear, head, plates}));
    r->body_model = body_model;
}

TEST_F(rider_drawing_gl_test, HandsHoldTheGripsAndFeetStandOnThePegs)
{
    // Drawing is what poses the skinned mesh, so the positions read below exist only after this
    // call.
    draw_picture(draw_outside);
    const mesh* body = rider->body_model;
    ASSERT_EQ(body->bone_count, 9);
    // The far end of each forearm box and the foot end of each shin box, in the rest pose.
    struct Case {
        // The vertices to find are those of one bone whose rest position on one axis (0 is x, 1 is
        // y) equals end. The point they must reach is given in the frame of the body that carries
        // it: the grips turn with the fork, the pegs stay with the frame.
        const char* what;
        int bone, axis;
        float end;
        dBodyID body;
        const float* point;
    } cases[] = {
        {"left hand", 0, 0, -2.606f, rider->fork_upper, rider->bike.grips[0]},
        {"right hand", 1, 0, 2.606f, rider->fork_upper, rider->bike.grips[1]},
        {"left foot", 4, 1, -3.9085f, rider->frame, rider->bike.footpegs[0]},
        {"right foot", 5, 1, -3.9085f, rider->frame, rider->bike.footpegs[1]},
    };
    int n = body->vertex_count;
    for (const Case& c : cases) {
        double sum[3] = {0, 0, 0};
        int found = 0;
        for (int v = 0; v < n; v++) {
            // The position array holds n skinned vertices followed by the same n in the rest pose,
            // so with n = 100 the rest position of vertex 2 starts at float 306.
            const float* rest = body->positions + 3 * (n + v);
            // Only vertices bound wholly to this bone count; blended ones near a joint would pull
            // the average away.
            if (body->bone_weights[4 * v] != 1 || body->bone_indices[4 * v] != c.bone ||
                std::fabs(rest[c.axis] - c.end) > 1e-3f)
                continue;
            for (int i = 0; i < 3; i++)
                sum[i] += body->positions[3 * v + i];
            found++;
        }
        // Guards the division below.
        ASSERT_GT(found, 0) << c.what;
        dVector3 target;
        dBodyGetRelPointPos(c.body, c.point[0], c.point[1], c.point[2], target);
        double miss = 0;
        // The average of the end vertices is the middle of the hand or foot; its distance to the
        // world position of the grip or peg has to stay under 0.01.
        for (int i = 0; i < 3; i++)
            miss += std::pow(sum[i] / found - target[i], 2);
        EXPECT_LT(std::sqrt(miss), 0.01) << c.what;
    }
}

TEST_F(rider_drawing_gl_test, OpacityZeroLeavesOnlyTheChrome)
{
    // Counts colour channels, not pixels: a white pixel adds 3, so a full picture gives at most 3
    // * 64 * 64 = 12288. Values up to 8 pass as black.
    auto lit_pixels = [](const std::vector<unsigned char>& p) {
        int n = 0;
        for (unsigned char c : p)
            n += c > 8;
        return n;
    };
    int whole = lit_pixels(draw_picture(draw_outside));
    rider_draw_alpha = 0;
    int chrome = lit_pixels(draw_picture(draw_outside));
    // The opacity is still 0, so switching the reflections off as well must leave the picture
    // black.
    active_reflections = 0;
    int nothing = lit_pixels(draw_picture(draw_outside));
    EXPECT_GT(whole, chrome);
    EXPECT_GT(chrome, 0);
    EXPECT_EQ(nothing, 0);
}

TEST_F(rider_drawing_gl_test, DrawingNeverChangesTheRide)
{
    // The fixture's rider is not part of the comparison. The pointer is nulled so that TearDown
    // does not free it a second time.
    free_rider_state(rider);
    rider = nullptr;
    // Throttle with the rider leaning over the bars, then a crash over a bump: the same ride
    // drawn every tick and never drawn.
    auto ride = [&](bool drawn, int* tilted) {
        // Both rides must start from the same clock and a newly made rider, or they could differ
        // for reasons other than the drawing.
        race_tick = 0;
        rider_state* r = new_rider();
        move_rider(r, 64, 2.6f, 100);
        std::vector<ride_tick> states;
        // Three seconds at 128 ticks each, with the throttle open for the first 256 ticks and
        // closed after that.
        for (int t = 0; t < 3 * 128; t++) {
            set_throttle(r, t < 256 ? 1.0f : 0.0f);
            set_rider_lean(r, 1);
            step_test_world(&r, 1);
            if (drawn) {
                // The drawing helpers work on the fixture's pointer, so it borrows this ride's
                // rider, and the eye follows the bike on every tick.
                rider = r;
                look_at_rider();
                draw_picture(draw_outside);
                // Counts the ticks in which the tilted body differs from the physics body. Without
                // such ticks the test would not cover the case where the drawn pose departs from
                // the simulated one.
                body_frame own = frame_of_body(r->rider), tilt = reach_tilted_body(r);
                *tilted += memcmp(&own, &tilt, sizeof own) != 0;
            }
            ride_tick s;
            pack_rider_state(r, &s.state);
            // The bodies to the bit, since the packed state rounds a small drift away.
            s.frame = frame_of_body(r->frame);
            s.body = frame_of_body(r->rider);
            states.push_back(s);
        }
        free_rider_state(r);
        // Ends the loan, since the rider it pointed to has just been freed.
        rider = nullptr;
        return states;
    };
    int tilted = 0;
    std::vector<ride_tick> plain = ride(false, &tilted);
    std::vector<ride_tick> drawn = ride(true, &tilted);
    EXPECT_GT(tilted, 0) << "the rider never came near the bars";
    ASSERT_EQ(plain.size(), drawn.size());
    for (size_t t = 0; t < plain.size(); t++) {
        // Assertions stop at the first mismatch, so the printed t is the tick where the two rides
        // part.
        ASSERT_EQ(memcmp(plain[t].state.bytes, drawn[t].state.bytes, packed_state_size), 0) << t;
        ASSERT_EQ(memcmp(&plain[t].frame, &drawn[t].frame, sizeof(body_frame)), 0) << t;
        ASSERT_EQ(memcmp(&plain[t].body, &drawn[t].body, sizeof(body_frame)), 0) << t;
    }
}

// The bike's number plates seen square on from outside, 4 ft off, in a window 256 pixels and
// 1.2 ft across at the plate, culled as the scene draws.
class plate_gl_test : public physics_test {
  protected:
    // Hides the 64 pixel side above within this class and its tests.
    static constexpr int side = 256;
    void SetUp() override
    {
        ASSERT_NE(ground_test_window(), nullptr);
        physics_test::SetUp();
        empty_texture_caches();
        empty_model_cache();
        load_number_fonts();
    }
    void TearDown() override
    {
        free(number_font.pixels);
        free(condensed_number_font.pixels);
        // Emptied after the free, so the globals keep no pointer to released pixels.
        number_font = {};
        condensed_number_font = {};
        glDisable(GL_CULL_FACE);
        glDisable(GL_LIGHTING);
        glDisable(GL_BLEND);
        glDisable(GL_TEXTURE_2D);
        empty_model_cache();
        empty_texture_caches();
        physics_test::TearDown();
    }
    // Rows from the top.
    std::vector<unsigned char> picture(rider_state* rider, const float eye[3], const float at[3])
    {
        for (int i = 0; i < 3; i++)
            scene_eye[i] = eye[i];
        // The view is built by hand from forward, right and up. The eye must not be straight above
        // or below the target: right would then have length 0 and the division below would fail.
        float f[3] = {at[0] - eye[0], at[1] - eye[1], at[2] - eye[2]};
        float length = std::sqrt(f[0] * f[0] + f[1] * f[1] + f[2] * f[2]);
        for (float& c : f)
            c /= length;
        // Right = forward x up, with up the world's; then the true up.
        float r[3] = {-f[2], 0, f[0]};
        float rl = std::sqrt(r[0] * r[0] + r[2] * r[2]);
        r[0] /= rl;
        r[2] /= rl;
        float u[3] = {r[1] * f[2] - r[2] * f[1], r[2] * f[0] - r[0] * f[2], r[0] * f[1] - r[1] * f[0]};
        // In GL's column order, so right, up and backward form the rows of the rotation; the move
        // to the eye is multiplied in afterwards.
        const float view[16] = {
            r[0], u[0], -f[0], 0, r[1], u[1], -f[1], 0, r[2], u[2], -f[2], 0, 0, 0, 0, 1};
        glViewport(0, 0, side, side);
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        // Half the width is 0.15 at distance 1 and so 0.6 at the plate, 4 ft away.
        glFrustum(-0.15, 0.15, -0.15, 0.15, 1, 100);
        glMatrixMode(GL_MODELVIEW);
        glLoadMatrixf(view);
        glTranslatef(-eye[0], -eye[1], -eye[2]);
        glEnable(GL_DEPTH_TEST);
        glDepthFunc(GL_LEQUAL);
        // With culling on, a plate whose face is wound the wrong way vanishes and cannot be read.
        glEnable(GL_CULL_FACE);
        // The blue channel is full, so the background cannot pass for ink, which needs every
        // channel below 64.
        glClearColor(0.2f, 0.6f, 1, 1);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        draw_rider(rider, draw_outside, eye);
        std::vector<unsigned char> pixels(3 * side * side), rows(pixels.size());
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glReadPixels(0, 0, side, side, GL_RGB, GL_UNSIGNED_BYTE, pixels.data());
        // GL hands back the bottom row first; row 0 of the result is row 255 of the read.
        for (int y = 0; y < side; y++)
            memcpy(&rows[3 * side * y], &pixels[3 * side * (side - 1 - y)], 3 * side);
        return rows;
    }
};

// The plate's digits left to right, one character per run of inked columns: '2' when its foot
// is as wide as its head, '7' when the foot is a narrow stroke under a wide head, else '?'.
std::string read_plate(const std::vector<bool>& ink, int side)
{
    auto inked = [&](int x, int y) { return bool(ink[size_t(y) * side + x]); };
    std::string text;
    // Has no step of its own: each pass either skips one blank column or runs to the end of a
    // digit, so x moves on every time. Digits need a blank column between them, or they are read
    // as one.
    for (int x = 0; x < side;) {
        int first = x;
        auto column_inked = [&](int c) {
            for (int y = 0; y < side; y++)
                if (inked(c, y))
                    return true;
            return false;
        };
        if (!column_inked(x)) {
            x++;
            continue;
        }
        while (x < side && column_inked(x))
            x++;
        // top and bottom start beyond the opposite edges, so the first inked pixel sets both.
        int width = x - first, top = side, bottom = -1;
        for (int y = 0; y < side; y++)
            for (int c = first; c < x; c++)
                if (inked(c, y)) {
                    top = std::min(top, y);
                    bottom = std::max(bottom, y);
                }
        // The span of ink across the run in a band of rows.
        auto span = [&](int from, int to) {
            // Starts inverted, so a band without ink gives a width of 0 or less and matches
            // neither digit.
            int left = x, right = first - 1;
            for (int y = from; y <= to; y++)
                for (int c = first; c < x; c++)
                    if (inked(c, y)) {
                        left = std::min(left, c);
                        right = std::max(right, c);
                    }
            return right - left + 1;
        };
        // A sixth of the digit's height: 60 rows give a band of 10, and the head then covers rows
        // top to top + 10.
        int band = (bottom - top + 1) / 6;
        int head = span(top, top + band), foot = span(bottom - band, bottom);
        // For a digit 30 wide, head and foot of at least 24 read as '2', and a foot under 15 below
        // such a head as '7'; a foot in between gives '?'. Mirroring a digit keeps these widths,
        // so a mirrored plate is caught by the order of its digits, "72" for "27".
        if (head >= 0.8 * width && foot >= 0.8 * width)
            text += '2';
        else if (head >= 0.8 * width && foot < 0.5 * width)
            text += '7';
        else
            text += '?';
    }
    return text;
}

TEST_F(plate_gl_test, EveryNumberPlateReadsLeftToRight)
{
    // Two different digits, so that the reading direction shows.
    rider_state* rider =
        create_rider_state("crf450(2013)", 0, "27", nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(rider, nullptr);
    // Without a plate texture there would be no digits to read.
    ASSERT_NE(rider->number_plate_texture, 0u);
    move_rider(rider, 64, 3, 64);
    // The plates alone, so the ink shows on the clear colour.
    mesh** hidden[] = {&rider->frame_model, &rider->fork_upper_model, &rider->fork_lower_model,
        &rider->swingarm_model, &rider->front_wheel_model, &rider->rear_wheel_model,
        &rider->head_model, &rider->body_model, &rider->rider_plate_model};
    mesh* kept[std::size(hidden)];
    for (size_t i = 0; i < std::size(hidden); i++) {
        // The pointers are put back before the rider is freed, so it gets its models back.
        kept[i] = *hidden[i];
        *hidden[i] = nullptr;
    }
    struct Case {
        const char* what;
        dBodyID body;
        float centre[3], outward[3]; // in the body's frame
    } cases[] = {
        {"front plate", rider->fork_upper, {0, 0.55f, -0.35f}, {0, 0, -1}},
        {"left plate", rider->frame, {-0.47f, 0.35f, 1.0f}, {-1, 0, 0}},
        {"right plate", rider->frame, {0.47f, 0.35f, 1.0f}, {1, 0, 0}},
    };
    for (const Case& c : cases) {
        dVector3 centre, outward;
        dBodyGetRelPointPos(c.body, c.centre[0], c.centre[1], c.centre[2], centre);
        // Turns the direction with the body without adding its position, unlike the point above.
        dBodyVectorToWorld(c.body, c.outward[0], c.outward[1], c.outward[2], outward);
        float at[3], eye[3];
        for (int i = 0; i < 3; i++) {
            at[i] = float(centre[i]);
            // The eye stands 4 ft out along the plate's normal, so the plate is seen square on.
            eye[i] = float(centre[i] + 4 * outward[i]);
        }
        std::vector<unsigned char> p = picture(rider, eye, at);
        std::vector<bool> ink(side * side);
        int inked = 0;
        for (size_t k = 0; k < ink.size(); k++) {
            // Ink is a pixel whose brightest channel is under 64, so a strong single colour does
            // not count as dark.
            ink[k] = std::max({p[3 * k], p[3 * k + 1], p[3 * k + 2]}) < 64;
            inked += ink[k];
        }
        // At least a fiftieth of the picture, 65536 / 50 = 1310 pixels, so a few dark specks
        // cannot stand for the digits.
        EXPECT_GT(inked, side * side / 50) << c.what;
        EXPECT_EQ(read_plate(ink, side), "27") << c.what;
    }
    for (size_t i = 0; i < std::size(hidden); i++)
        *hidden[i] = kept[i];
    free_rider_state(rider);
}

} // namespace

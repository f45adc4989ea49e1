// One frame of the sample track at 640 x 480, with 20 riders in rows on the start straight and
// 2000 dirt particles in the air before the eye, drawn by fixed function and by the shader
// programs, beside the 30 fps budget ("of_budget" is the frame's share of 1/30 s). And the
// billboards' radix sort beside std::stable_sort of the same keys. Needs an X display (xvfb-run).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <random>
#include <vector>

#include <GL/gl.h>
#include <ode/ode.h>

#include "bike/physics_world.h"
#include "bike/rider_placement.h"
#include "bike/rider_slots.h"
#include "bike/rider_state.h"
#include "platform/display.h"
#include "platform/gl_caps.h"
#include "presentation/billboard_drawing.h"
#include "presentation/projection.h"
#include "presentation/scene_drawing.h"
#include "presentation/shader_switches.h"
#include "race/game_state.h"
#include "resources/angles.h"
#include "resources/data_folders.h"
#include "resources/file_index.h"
#include "resources/mesh.h"
#include "resources/model_cache.h"
#include "resources/shader_programs.h"
#include "resources/texture_cache.h"
#include "terrain/particles.h"
#include "terrain/roost_type.h"
#include "terrain/terrain_data.h"
#include "terrain/track_loader.h"
#include "terrain/track_objects.h"
#include "tools/sample_track_ground.h"

namespace {

using bench_clock = std::chrono::steady_clock;

constexpr int frame_width = 640, frame_height = 480;
constexpr int rider_count = 20;
constexpr double budget_fps = 30;

// The first call opens the window and later calls get the same pointer back. A failed open is
// remembered through tried as well, so the second shaders case gets null at once instead of trying
// again.
zepl_display* open_display()
{
    static zepl_display* display = nullptr;
    static bool tried = false;
    if (!tried) {
        tried = true;
        // The last argument of 1 replaces values already in the environment, so the user's own
        // settings do not change which data the run loads.
        setenv("ZR_HOME", TARNEL_DATA_DIR, 1);
        setenv("XDG_DATA_HOME", "/nonexistent-tarnel-bench", 1);
        reset_file_index();
        reset_data_folders();
        display = open_gl_display("Tarnel scene bench", frame_width, frame_height, 24, 0, 24, 0, 0);
        if (display)
            init_gl_extensions();
        game_display = display;
        window_width = frame_width;
        window_height = frame_height;
    }
    return display;
}

// Models and textures follow the shader switch when they load, so a change of switch starts
// both caches afresh.
void forget_cached_models_and_textures()
{
    // The cache keeps untyped storage, here holding mesh pointers. Models are stamped one
    // generation behind the current one before their purge, whereas for textures the counter
    // itself moves on.
    mesh** models = static_cast<mesh**>(model_cache.items);
    for (int i = 0; i < model_cache.count; i++)
        models[i]->generation = model_generation - 1;
    purge_models();
    texture_generation++;
    purge_textures();
}

// What one benchmark case draws. The riders are raw pointers that tear_down_scene frees. The dirt
// type lives here because its address goes to spawn_particle for each particle, and this record
// outlasts the frames drawn from it.
struct scene_setup {
    std::vector<rider_state*> riders;
    roost_type dirt = {};
    float eye[3];
    float rotation[9];
};

// The pack on the start straight seen from behind and above, the dirt hanging over it.
void set_up_scene(scene_setup* s)
{
    // ODE has to be initialised before a world can be made, and the track has to be loaded before
    // terrain_height_at is asked for the ground under riders and eye.
    dInitODE2(0);
    physics_world = dWorldCreate();
    contact_joint_group = dJointGroupCreate(0);
    active_terrain = &terrain_record;
    track_folder = "tracks/riverside";
    load_track();
    float x, z, heading;
    for (int i = 0; i < rider_count; i++) {
        // Five riders to a row, 3 apart, with rows 8 apart. Rider 7 is in row 1, column 2, so it
        // stands on the centre line at arc 52 past the start line, 8 behind the front row.
        int row = i / 5, column = i % 5;
        sample_track_centre(sample_start_line_arc + 60 - 8.0 * row, &x, &z, &heading);
        float across = 3.0f * (float(column) - 2);
        // The course runs along (cos, sin) of the heading in x and z, so (-sin, cos) is the unit
        // step sideways.
        x -= across * std::sin(heading);
        z += across * std::cos(heading);
        rider_state* r =
            create_rider_state("crf450(2013)", i, "1", nullptr, nullptr, nullptr, nullptr);
        // A bike faces its own -z axis, while heading 0 points along +x. The extra quarter turn
        // brings the two together before the heading is applied.
        rotate_rider(r, 0, 1, 0, -(heading + float(short_pi / 2)));
        // The position is read after the turn, because the x and z given to move_rider are the
        // distance still to go from where the frame now is.
        const dReal* f = dBodyGetPosition(r->frame);
        move_rider(
            r, x - float(f[0]), terrain_height_at(active_terrain, x, z) + 1.5f, z - float(f[2]));
        rider_slots[i] = r;
        slot_kind[i] = slot_robot;
        s->riders.push_back(r);
    }
    sample_track_centre(sample_start_line_arc + 10, &x, &z, &heading);
    float ahead[3] = {std::cos(heading), 0, std::sin(heading)};
    // On the straight this puts the eye at arc -2 from the start line, 38 behind the last row at
    // 36 and 62 behind the front row at 60.
    s->eye[0] = x - 12 * ahead[0];
    s->eye[1] = terrain_height_at(active_terrain, x, z) + 8;
    s->eye[2] = z - 12 * ahead[2];
    // Looking along the straight, a little down: side, up and back axes as columns.
    float back[3] = {-ahead[0] * 0.97f, 0.24f, -ahead[2] * 0.97f};
    // This vector is level and at right angles to back, but only 0.97 long, the level part of
    // back, so it is scaled to unit length before up is taken as back x side.
    float side[3] = {back[2], 0, -back[0]}; // world up x back
    float ls = std::sqrt(side[0] * side[0] + side[2] * side[2]);
    side[0] /= ls;
    side[2] /= ls;
    float up[3] = {back[1] * side[2] - back[2] * side[1], back[2] * side[0] - back[0] * side[2],
        back[0] * side[1] - back[1] * side[0]};
    for (int i = 0; i < 3; i++) {
        // The matrix is stored row by row, so each axis is spread over every third element: side
        // fills 0, 3 and 6.
        s->rotation[3 * i] = side[i];
        s->rotation[3 * i + 1] = up[i];
        s->rotation[3 * i + 2] = back[i];
    }
    reset_particles();
    s->dirt.kind = roost_dirt;
    s->dirt.texture = load_texture("@roost.png");
    s->dirt.size = 0.5f;
    s->dirt.colour[0] = 122, s->dirt.colour[1] = 88, s->dirt.colour[2] = 58,
    s->dirt.colour[3] = 255;
    // A fixed seed gives both shader cases the same cloud, so their frame times compare like with
    // like.
    std::mt19937 random(5);
    std::uniform_real_distribution<float> spread(-1, 1);
    for (int i = 0; i < particle_pool_size; i++) {
        // The cloud fills the whole particle pool, from 20 to 80 ahead of the eye, up to 10 to
        // either side, and between 6.5 and 1.5 below eye height.
        float along = 20 + 30 * (spread(random) + 1);
        float p[3] = {s->eye[0] + along * ahead[0] + 10 * spread(random) * ahead[2],
            s->eye[1] - 4 + 2.5f * spread(random),
            s->eye[2] + along * ahead[2] - 10 * spread(random) * ahead[0]};
        const float still[3] = {0, 0, 0};
        spawn_particle(p, still, &s->dirt);
    }
}

// The riders go first, while the physics world that holds their bodies still exists. Clearing the
// slots and the global handles leaves no pointer to freed memory for the next case, which builds
// everything again.
void tear_down_scene(scene_setup* s)
{
    for (rider_state* r : s->riders)
        free_rider_state(r);
    for (int i = 0; i < rider_slot_count; i++)
        rider_slots[i] = nullptr;
    reset_particles();
    free_track();
    track_folder = nullptr;
    dJointGroupDestroy(contact_joint_group);
    dWorldDestroy(physics_world);
    contact_joint_group = nullptr;
    physics_world = nullptr;
}

void scene_frame_bench(benchmark::State& state)
{
    zepl_display* display = open_display();
    if (!display) {
        state.SkipWithError("no display: run under xvfb-run");
        return;
    }
    int programs = int(state.range(0));
    // The caches are emptied before the switch changes, so set_up_scene loads its models and
    // textures under the new setting. Both early returns come before the set-up and leave nothing
    // to tear down.
    forget_cached_models_and_textures();
    set_shader_switches(programs, 0);
    if (programs && !shaders_on) {
        state.SkipWithError("the shader programs did not build here");
        return;
    }
    scene_setup s;
    set_up_scene(&s);
    for (int i = 0; i < 60; i++) // the ground textures around the eye settle
        draw_scene(s.eye, s.rotation, 90, no_slot);
    // Waits for the warm-up frames to be fully drawn, otherwise their queued work would be charged
    // to the first timed frame.
    glFinish();
    double seconds = 0;
    for (auto _ : state) {
        auto start = bench_clock::now();
        if (begin_gl_frame(display)) {
            draw_scene(s.eye, s.rotation, 90, no_slot);
            // GL calls may return before the drawing is done. Finishing inside the timed span
            // makes the figure cover the rendering and not just the queueing.
            glFinish();
            end_gl_frame(display);
        }
        seconds += std::chrono::duration<double>(bench_clock::now() - start).count();
    }
    double fps = double(state.iterations()) / seconds;
    state.counters["fps"] = fps;
    state.counters["budget_fps"] = budget_fps;
    // At 60 fps this is 0.5; above 1 the frame misses the budget.
    state.counters["of_budget"] = budget_fps / fps;
    state.counters["billboards"] = billboards_drawn;
    tear_down_scene(&s);
    set_shader_switches(0, 0);
}

// Keys with many repeats, as billboards standing in rows at equal depths give.
std::vector<int> make_keyed_billboards(int n)
{
    // The list is global and is left filled by the previous sort case, so its storage is released
    // and the list started again from zero.
    free(billboard_list.items);
    billboard_list = {};
    init_growable_array(&billboard_list, sizeof(billboard));
    std::mt19937 random(11);
    for (int i = 0; i < n; i++) {
        billboard b = {};
        // Keys run from 16777216 to 17177215. With the fixed seed, both sorts get the same keys
        // for the same n.
        b.sort_key = int(16777216 + random() % 400000);
        array_append(&billboard_list, &b);
    }
    std::vector<int> order(size_t(n) + 1);
    for (int i = 0; i < n; i++)
        order[size_t(i)] = i;
    return order;
}

// The indexes are copied in unsorted before each sort, since sorting an already ordered array
// would measure a different input. The copy is inside the timed loop here and in
// stable_sort_bench, so it weighs on both alike.
void radix_sort_bench(benchmark::State& state)
{
    int n = int(state.range(0));
    std::vector<int> fresh = make_keyed_billboards(n);
    std::vector<int> order(fresh.size()), spare(fresh.size());
    for (auto _ : state) {
        std::copy(fresh.begin(), fresh.end(), order.begin());
        sort_billboard_order(order.data(), spare.data(), n);
        benchmark::DoNotOptimize(order.data());
    }
    state.SetItemsProcessed(state.iterations() * n);
}

void stable_sort_bench(benchmark::State& state)
{
    int n = int(state.range(0));
    std::vector<int> fresh = make_keyed_billboards(n), order(fresh.size());
    for (auto _ : state) {
        std::copy(fresh.begin(), fresh.end(), order.begin());
        // Ordering is by ascending key, and equal keys stay in index order. The range stops at n,
        // before the extra entry that make_keyed_billboards adds.
        std::stable_sort(order.begin(), order.begin() + n,
            [](int a, int b) { return get_billboard(a)->sort_key < get_billboard(b)->sort_key; });
        benchmark::DoNotOptimize(order.data());
    }
    state.SetItemsProcessed(state.iterations() * n);
}

} // namespace

BENCHMARK(scene_frame_bench)->ArgName("shaders")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(radix_sort_bench)->Arg(500)->Arg(2500)->Arg(10000);
BENCHMARK(stable_sort_bench)->Arg(500)->Arg(2500)->Arg(10000);

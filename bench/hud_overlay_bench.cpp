// The riding view with its HUD, a 20-rider final results board and the statistics lines,
// beside the same view's scene alone, drawn into a 640 x 480 window on the sample track;
// "frame_share" is the overlay's time (the difference) as a share of a 1/30 s frame. Needs an
// X display (run it under xvfb-run).
#include "bike/physics_world.h"
#include "bike/race_clock.h"
#include "bike/rider_placement.h"
#include "bike/rider_state.h"
#include "platform/display.h"
#include "platform/gl_caps.h"
#include "presentation/cameras.h"
#include "presentation/hud_pictures.h"
#include "presentation/projection.h"
#include "presentation/race_hud.h"
#include "presentation/results_overlay.h"
#include "race/game_state.h"
#include "race/race_order.h"
#include "race/settings.h"
#include "resources/bitmap_font.h"
#include "resources/console.h"
#include "resources/data_folders.h"
#include "terrain/terrain_data.h"
#include "terrain/track_loader.h"

#include <GL/gl.h>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

constexpr int width = 640, height = 480, field_size = 20;

double seconds_since(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// A finished field: every rider through the finish with its laps' gate times, listed as the
// final results, each at its place on the track.
struct finished_field {
    std::vector<rider_state*> riders;
    finished_field()
    {
        physics_world = dWorldCreate();
        contact_joint_group = dJointGroupCreate(0);
        race_laps = 3;
        race_start_tick = 0;
        int gates = laps_completed(1 << 30) > 0 ? int(last_gate_of_lap(race_laps)) + 1 : 0;
        for (int s = 0; s < field_size; s++) {
            char number[8];
            snprintf(number, sizeof number, "%d", 20 + s);
            rider_state* r =
                create_rider_state("crf450(2013)", s, number, nullptr, nullptr, nullptr, nullptr);
            float x = 200 + 20.0f * float(s), z = 300 + 7.0f * float(s);
            const dReal* f = dBodyGetPosition(r->frame);
            move_rider(r, x - float(f[0]),
                terrain_height_at(active_terrain, x, z) + 1.5f - float(f[1]), z - float(f[2]));
            for (int g = 0; g < gates; g++)
                record_gate_time(r, g, 1664 + (g + 1) * (900 + 3 * s));
            r->gates_passed = gates;
            r->finished = 1;
            rider_slots[s] = r;
            slot_kind[s] = slot_robot;
            int last = gates > 0 ? gate_time(r, gates - 1) : 0;
            race_order[s] = results_list[s] = {s, gates, last};
            riders.push_back(r);
        }
        race_order_count = field_size;
        results_written = 1;
    }
    ~finished_field()
    {
        for (int s = 0; s < field_size; s++) {
            free_rider_state(riders[s]);
            rider_slots[s] = nullptr;
        }
        race_order_count = 0;
        results_written = 0;
        dJointGroupDestroy(contact_joint_group);
        dWorldDestroy(physics_world);
    }
};

void riding_view_overlay(benchmark::State& state)
{
    setenv("ZR_HOME", TARNEL_DATA_DIR, 1);
    if (!init_data_folders()) {
        state.SkipWithError("no game data");
        return;
    }
    zepl_display* display = open_gl_display("Tarnel HUD bench", width, height, 24, 0, 16, 0, 0);
    if (!display) {
        state.SkipWithError("no display (run under xvfb-run)");
        return;
    }
    init_gl_extensions();
    init_fonts();
    load_hud_pictures();
    dInitODE2(0);
    active_terrain = &terrain_record;
    track_folder = "tracks/riverside";
    if (!load_track()) {
        state.SkipWithError("the sample track did not load");
        return;
    }
    {
        finished_field field;
        draw_fps = draw_time = draw_render_stats = 1;
        for (int i = 0; i < 5; i++)
            console_print("Rider 23 finished the race");
        auto view = [&](bool overlay) {
            glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
            set_projection(width, height, float(fov_slider.value));
            place_first_person_camera(rider_slots[0]->frame, 0);
            if (overlay) {
                draw_race_hud(0);
                draw_results_and_stats(0);
            }
            glFinish();
        };
        // The first frame uploads the pictures and glyphs; it is no part of either figure.
        view(true);
        view(false);
        double with = 0, alone = 0;
        for (auto _ : state) {
            auto start = std::chrono::steady_clock::now();
            view(true);
            with += seconds_since(start);
            start = std::chrono::steady_clock::now();
            view(false);
            alone += seconds_since(start);
        }
        double n = double(state.iterations());
        state.counters["view_with_overlay_ms"] = with / n * 1e3;
        state.counters["scene_alone_ms"] = alone / n * 1e3;
        state.counters["frame_share"] = (with - alone) / n * 30.0;
    }
    free_track();
    track_folder = nullptr;
    close_gl_display(display);
}

} // namespace

BENCHMARK(riding_view_overlay)->Unit(benchmark::kMillisecond);

// The console page over a full message ring, the Bike Setup page and the New Race page, each drawn
// into a 640 x 480 window beside an empty frame (clear and finish) measured in the same run; each
// "frame_share" is a page's own time as a share of a 1/60 s frame. "messages_ms" is the time the
// newest messages take over New Race, five long ones that the full page has no room for, drawn
// beside the page alone. Needs an X display (run it under xvfb-run).
#include "platform/display.h"
#include "platform/gl_caps.h"
#include "presentation/menu_pages.h"
#include "presentation/menu_state.h"
#include "presentation/projection.h"
#include "presentation/results_overlay.h"
#include "race/settings.h"
#include "race/setup_settings.h"
#include "resources/bitmap_font.h"
#include "resources/console.h"
#include "resources/data_folders.h"

#include <GL/gl.h>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdio>
#include <cstdlib>

namespace {

constexpr int width = 640, height = 480;

double seconds_since(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void console_and_bike_setup(benchmark::State& state)
{
    setenv("ZR_HOME", TARNEL_DATA_DIR, 1);
    if (!init_data_folders()) {
        state.SkipWithError("no game data");
        return;
    }
    zepl_display* display = open_gl_display("Tarnel menu bench", width, height, 24, 0, 16, 0, 0);
    if (!display) {
        state.SkipWithError("no display (run under xvfb-run)");
        return;
    }
    init_gl_extensions();
    init_fonts();
    list_graphics_variants();
    window_width = width;
    window_height = height;
    for (int i = 0; i < console_line_count; i++) {
        char line[96];
        snprintf(line, sizeof line, "^3Rider %d^7 finished lap %d in 1:%02d.%03d", i % 40, i % 9,
            i % 60, i);
        console_print(line);
    }
    for (int i = 0; i < message_lines; i++)
        console_print("Points not saved: sprint.series_standings: Read-only file system (in "
                      "/home/player/.local/share/Tarnel/)");
    auto frame = [&](int page, bool messages) {
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        set_projection(width, height, float(fov_slider.value));
        menu_screen = page;
        menu_focus = page < 0 ? 0 : 3;
        draw_results_and_stats(-1);
        draw_menu();
        if (messages)
            draw_messages_over_menu();
        glFinish();
    };
    // -1: no page, the empty frame.
    const int pages[5] = {-1, page_console, page_bike_setup, page_new_race, page_new_race};
    double seconds[5] = {};
    for (int i = 0; i < 5; i++)
        frame(pages[i], i == 4); // the first frames upload the glyphs
    for (auto _ : state) {
        for (int i = 0; i < 5; i++) {
            auto start = std::chrono::steady_clock::now();
            frame(pages[i], i == 4);
            seconds[i] += seconds_since(start);
        }
    }
    double n = double(state.iterations());
    state.counters["empty_frame_ms"] = seconds[0] / n * 1e3;
    state.counters["console_ms"] = seconds[1] / n * 1e3;
    state.counters["bike_setup_ms"] = seconds[2] / n * 1e3;
    state.counters["new_race_ms"] = seconds[3] / n * 1e3;
    state.counters["messages_ms"] = (seconds[4] - seconds[3]) / n * 1e3;
    state.counters["console_frame_share"] = (seconds[1] - seconds[0]) / n * 60.0;
    state.counters["bike_setup_frame_share"] = (seconds[2] - seconds[0]) / n * 60.0;
    state.counters["new_race_frame_share"] = (seconds[3] - seconds[0]) / n * 60.0;
    close_gl_display(display);
}

} // namespace

BENCHMARK(console_and_bike_setup)->Unit(benchmark::kMillisecond);

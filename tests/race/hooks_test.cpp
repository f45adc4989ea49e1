// The hooks through which lower folders call up: start-up points every one at its real
// function, and a hook met at its default says so once in a --debug log.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "bike/attitude_control.h"
#include "editor/editor.h"
#include "presentation/loading_screen.h"
#include "race/console_commands.h"
#include "race/console_line.h"
#include "race/game_main.h"
#include "race/line_target.h"
#include "race/race_order.h"
#include "resources/hook_defaults.h"
#include "resources/start_settings.h"
#include "support/bare_rider.h"
#include "support/data_folders_fixture.h"
#include "support/log_capture.h"
#include "support/real_hooks.h"
#include "support/saved_value.h"
#include "terrain/track_loader.h"

namespace {

// The hooks as the program starts, before any code runs: each holds its default then.
const auto default_line_target = line_target_hook;
const auto default_rider_finished = rider_finished_hook;
const auto default_loading_step = show_loading_step;
const auto default_editor_set_up = set_up_track_editor;
const auto default_editor_free = free_track_editor;
const auto default_console_line = run_console_line;

// The hooks that do not point at their real functions, by name; empty when all do.
std::string hooks_not_set_up()
{
    std::string wrong;
    auto check = [&](bool real, const char* name) {
        if (!real)
            wrong += std::string(wrong.empty() ? "" : " ") + name;
    };
    check(line_target_hook == follow_line_target, "line_target_hook");
    check(rider_finished_hook == rider_finished, "rider_finished_hook");
    check(show_loading_step == show_loading_text, "show_loading_step");
    check(set_up_track_editor == init_editor, "set_up_track_editor");
    check(free_track_editor == free_editor, "free_track_editor");
    check(run_console_line == run_console_command, "run_console_line");
    return wrong;
}

// Start-up in this process as far as the command line, whose error ends it; exits 0 when every
// hook then points at its real function, else names the others.
void start_up_and_check_the_hooks()
{
    use_game_data_folders();
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    char program[] = "tarnel", option[] = "--bogus";
    char* argv[] = {program, option, nullptr};
    if (game_main(2, argv) != 1)
        exit(2);
    std::string wrong = hooks_not_set_up();
    fprintf(stderr, "hooks not set: [%s]\n", wrong.c_str());
    exit(wrong.empty() ? 0 : 3);
}

// In a child process, which start-up may change as it likes.
TEST(hooks_test, start_up_points_every_hook_at_its_real_function)
{
    EXPECT_EQ(hooks_not_set_up(), "line_target_hook rider_finished_hook show_loading_step "
                                  "set_up_track_editor free_track_editor run_console_line")
        << "a hook was set before start-up";
    EXPECT_EXIT(start_up_and_check_the_hooks(), testing::ExitedWithCode(0), "hooks not set: \\[\\]");
}

TEST(hooks_test, a_hook_met_at_its_default_says_so_once_in_a_debug_log)
{
    real_hooks hooks; // each hook goes back to what it was when the test ends
    saved_value<noted_hooks_state> noted{noted_hooks};
    saved_value<int> debug{debug_level};
    line_target_hook = default_line_target;
    rider_finished_hook = default_rider_finished;
    show_loading_step = default_loading_step;
    set_up_track_editor = default_editor_set_up;
    free_track_editor = default_editor_free;
    run_console_line = default_console_line;
    noted_hooks = {};
    bare_rider bike("MX2");
    auto meet_every_hook = [&] {
        float target[3];
        line_target_hook(bike.rider.get(), target, 0);
        EXPECT_EQ(rider_finished_hook(bike.rider.get()), 0);
        show_loading_step("Loading track...");
        set_up_track_editor(nullptr, nullptr);
        free_track_editor();
        EXPECT_EQ(run_console_line("/help"), 0) << "the line stays in the input";
    };
    begin_log_capture();
    debug_level = 0;
    meet_every_hook(); // nothing said without --debug, and nothing counted as said
    debug_level = 1;
    for (int tick = 0; tick < 3; tick++)
        meet_every_hook();
    std::string log = captured_log();
    end_log_capture();
    for (const char* name : {"line_target_hook", "rider_finished_hook", "show_loading_step",
             "set_up_track_editor", "free_track_editor", "run_console_line"}) {
        std::string line = std::string(name) + " was not set: its default runs\n";
        size_t at = log.find(line);
        EXPECT_NE(at, std::string::npos) << name << "\n" << log;
        EXPECT_EQ(log.find(line, at + 1), std::string::npos) << name << " more than once";
    }
}

} // namespace

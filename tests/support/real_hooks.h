// The hooks as start-up sets them (set_up_hooks), for a fixture whose tests need the real
// functions: a fallen bike turned toward race control's line, the editor set up on a track load,
// the loading text, the console commands. Each hook goes back to what it was when the fixture
// ends.
#pragma once
#include "bike/attitude_control.h"
#include "race/console_line.h"
#include "race/game_main.h"
#include "support/saved_value.h"
#include "terrain/track_loader.h"

struct real_hooks {
    saved_value<decltype(line_target_hook)> line_target{line_target_hook};
    saved_value<decltype(rider_finished_hook)> rider_finished{rider_finished_hook};
    saved_value<decltype(show_loading_step)> loading_step{show_loading_step};
    saved_value<decltype(set_up_track_editor)> editor_set_up{set_up_track_editor};
    saved_value<decltype(free_track_editor)> editor_free{free_track_editor};
    saved_value<decltype(run_console_line)> console_line{run_console_line};

    real_hooks() { set_up_hooks(); }
};

// The tarnel program on an X server of its own, as a player starts a race: New Race with the own
// bike on its start gate and the throttle held open from the start of the race until after the
// drop. The race's recording, played back here, shows where the bike stood at the drop and when
// it passed its first gate. The robots beside it in the default lineup are left out: the bike is
// not steered, and a robot's bump, which depends on the tick the key came in, could send it past
// the gate's side.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "bike/race_clock.h"
#include "bike/rider_accessors.h"
#include "bike/rider_state.h"
#include "race/game_state.h"
#include "race/race_order.h"
#include "race/world_step.h"
#include "support/deadline.h"
#include "support/demo_fixture.h"
#include "support/file_fixture.h"
#include "support/program_run.h"
#include "support/program_test.h"
#include "support/program_screen.h"
#include "terrain/tick_length.h"

namespace {

const char* const own_number = "777";

struct start_gate_program_gl_test : program_test<demo_race_test> {
    start_gate_program_gl_test() : program_test(320, 240) {}
    int throttle_key(const char* action) { return key_action(x.display, action, "x"); }
};

// The race tick the recording has reached and its drop, once its header and a block are there.
bool recorded_until(const std::string& path, int* last_tick, int* drop)
{
    if (!file_exists(path))
        return false;
    std::string bytes = read_whole_file(path);
    // The header is written whole at the restart; a shorter file may hold part of it.
    if (bytes.size() < 4096)
        return false;
    parsed_demo parsed = parse_demo(bytes);
    if (parsed.header_lines.empty() || parsed.blocks.empty())
        return false;
    int riders = 0, limit = 0, laps = 0;
    if (sscanf(parsed.header_lines[0].c_str(), "ZR%*d %d %d %d %d", &riders, &limit, &laps, drop) !=
        4)
        return false;
    *last_tick = int(parsed.blocks.back().tick);
    return true;
}

TEST_F(start_gate_program_gl_test,
    the_own_bike_held_at_a_raised_gate_passes_its_first_gate_after_the_drop)
{
    std::string user = home + "/Tarnel", log = user + "/lastlog.txt";
    std::string recording = user + "/demos/default.zrdemo";
    std::filesystem::create_directories(user);
    write_whole_file(user + "/config",
        std::string("laps=1\nrecord=Yes\nnumber=") + own_number +
            "\nslot17=Empty\nslot18=Empty\nslot20=Empty\nslot21=Empty\nslot22=Empty\n");
    program_process game = start_program({"--nosound"}, env);
    ASSERT_TRUE(wait_for_main_menu(x.display, program_time_limit));
    // New Race, then its Start below Back to Main Menu; the race opens with no menu over it.
    ASSERT_TRUE(keys_then_change(x.display, "Return", focus_view, program_time_limit));
    ASSERT_EQ(type_keys(x.display, "Down Return"), 0);
    ASSERT_TRUE(wait_for_text(log, "MB texture memory used", program_time_limit))
        << read_whole_file(log);
    ASSERT_TRUE(wait_for_screen(x.display, no_focus_shown, program_time_limit));
    ASSERT_EQ(throttle_key("keydown"), 0);
    // The gates drop 13 to 15 s after the restart; held on until 5 s after it.
    int last_tick = 0, drop = 0;
    bool recorded = wait_until(
        [&] {
            return recorded_until(recording, &last_tick, &drop) &&
                last_tick > drop + 5 * ticks_per_second;
        },
        2 * program_time_limit);
    EXPECT_EQ(throttle_key("keyup"), 0);
    program_result result = interrupt_program(&game, program_time_limit);
    EXPECT_EQ(result.status, 0) << result.err;
    ASSERT_TRUE(recorded) << last_tick << " " << drop;

    play(recording);
    rider_state* own = nullptr;
    for (int s = 0; s < rider_slot_count && !own; s++)
        if (rider_slots[s] && std::string(rider_number(rider_slots[s])) == own_number)
            own = rider_slots[s];
    ASSERT_NE(own, nullptr);
    ASSERT_EQ(race_start_tick, drop);
    float first[3] = {}, furthest = 0;
    bool placed = false;
    while (race_tick < drop + 5 * ticks_per_second) {
        step_world();
        const dReal* p = dBodyGetPosition(own->frame);
        if (!placed) {
            for (int k = 0; k < 3; k++)
                first[k] = float(p[k]);
            placed = true;
        }
        if (race_tick <= drop)
            furthest =
                std::fmax(furthest, std::hypot(float(p[0]) - first[0], float(p[2]) - first[2]));
    }
    EXPECT_LT(furthest, 1.0f); // held at its gate until the drop
    ASSERT_GT(own->gates_passed, 0);
    EXPECT_GT(gate_time(own, 0), drop);
}

} // namespace

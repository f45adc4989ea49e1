// The console: the command table's matching, effects and messages, chat's rate limit, the input
// line's history, the setup, demo-name and upload commands, and hostile lines and setup files.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "bike/engine_sound.h"
#include "bike/race_clock.h"
#include "bike/rider_slots.h"
#include "bike/rider_state.h"
#include "presentation/camera_keyframes.h"
#include "presentation/hud_texts.h"
#include "race/bike_setup.h"
#include "race/console_commands.h"
#include "race/console_line.h"
#include "race/demo_files.h"
#include "race/frame_loop.h"
#include "race/game_state.h"
#include "race/net_client.h"
#include "race/race_restart.h"
#include "race/settings.h"
#include "race/widget_keys.h"
#include "race/world_step.h"
#include "resources/console.h"
#include "resources/file_index.h"
#include "resources/game_clock.h"
#include "resources/stream.h"
#include "support/data_folders_fixture.h"
#include "support/file_fixture.h"
#include "support/hostile_bytes.h"
#include "support/physics_fixture.h"
#include "support/real_hooks.h"
#include "support/saved_value.h"
#include "terrain/track_cameras.h"

namespace {

// These codes all lie above 4096, while type() sends at most 255, so a typed character can never
// be mistaken for one of these keys.
constexpr int up = 4096 + 72, down = 4096 + 80, enter = 4096 + 28, keypad_enter = 4096 + 284;
constexpr int page_up = 4096 + 256 + 73, page_down = 4096 + 256 + 81;

// The saved values are members, so they are taken while the fixture is built, before SetUp changes
// anything, and are let go only after TearDown has run. Tests may therefore set these globals
// freely. Globals not held here, such as demo.recording or time_trial_active, have to be put back
// by the test that changes them.
class console_test : public physics_test {
  protected:
    // The console's own records, the clock and the keys it reads, put back after each test.
    saved_value<console_history_state> history{console_history};
    saved_value<int> scroll{console_scroll};
    saved_value<double> chat_time{last_chat_time};
    saved_value<double> clock{game_clock};
    saved_value<double> refusal{setup_refusal_time};
    saved_value<int> watched{watched_slot};
    saved_value<int> keyframes_on{keyframe_camera_on};
    saved_value<decltype(menu_keys)> keys{menu_keys};
    // A copy of the text, since the tests overwrite the buffer itself; TearDown writes it back
    // through set_text_field.
    std::string input = console_input.buffer;
    real_hooks hooks; // an entered line runs the console commands

    void SetUp() override
    {
        physics_test::SetUp();
        // A copy: a write the per-user folder refuses goes on to the data folder.
        folders = use_copied_game_data_folders();
        // The key handler compares against this table, so filling it with the constants above
        // makes the tests independent of whatever bindings were there before.
        menu_keys[menu_up] = up;
        menu_keys[menu_down] = down;
        menu_keys[menu_enter] = enter;
        menu_keys[menu_keypad_enter] = keypad_enter;
        menu_keys[menu_page_up] = page_up;
        menu_keys[menu_page_down] = page_down;
        // A fixed time to count from: the chat test works out its limits from 100. The refusal
        // time below then lies 120 in the past.
        game_clock = 100;
        setup_refusal_time = -20;
        watched_slot = 0;
        // Starts at the ring's next free line, so that posted() does not return lines left by an
        // earlier test.
        mark = console_ring.next_line;
    }
    void TearDown() override
    {
        // Frees riders that a test left seated. A test that frees its own rider must also null the
        // slot, or the state would be freed here a second time.
        for (int s = 0; s < rider_slot_count; s++) {
            if (rider_slots[s])
                free_rider_state(rider_slots[s]);
            rider_slots[s] = nullptr;
        }
        // The sendfile and random-line tests can end with a transfer still open; its stream is
        // closed and the pointer cleared so that the next test starts without one.
        if (net_client.upload)
            stream_close(net_client.upload);
        net_client.upload = nullptr;
        free_camera_keyframes();
        set_text_field(&console_input, input.c_str());
        physics_test::TearDown();
    }
    // A rider of that bike in the slot, driven as kind says.
    rider_state* seat(int slot, const char* bike, int kind)
    {
        // The slot's pointer is overwritten without freeing what it held, so a test that seats
        // several riders in turn frees the earlier one first. The kind is set after creation
        // because commands such as readsetup depend on it.
        rider_slots[slot] = create_rider_state(bike, slot, "1", nullptr, nullptr, nullptr, nullptr);
        slot_kind[slot] = kind;
        return rider_slots[slot];
    }
    // Console lines posted since the last call.
    std::vector<std::string> posted()
    {
        std::vector<std::string> lines;
        for (; mark != console_ring.next_line; mark = (mark + 1) % console_line_count)
            lines.push_back(console_ring.lines[mark]);
        return lines;
    }
    void type(const char* text)
    {
        // Without the cast, a byte above 127 would reach the handler as a negative code wherever
        // char is signed.
        for (const char* c = text; *c; c++)
            console_key_event(static_cast<unsigned char>(*c));
    }

    test_folders folders;
    int mark = 0;
};

using lines = std::vector<std::string>;

TEST_F(console_test, each_command_line_gives_its_result_message_and_effect)
{
    fov_slider.value = 70;
    // The switches start at 0 so that the first toggle of each one must report ON.
    draw_fps = draw_time = draw_ping = spy_mode = 0;
    struct Case {
        const char* line;
        int result;
        lines messages;
    };
    // The cases run in order and build on each other. The two togglespy lines bring spy_mode back
    // to 0, and "/messagelines x", which holds no number, reports the 20 set by the line before
    // it. A result of 1 means that the command was recognised, even when it only posted its usage.
    const Case cases[] = {
        {"/fovx 90", 1, {"Usage: fov <degrees>"}}, // a prefix command: fov with "x 90"
        {"/fov 90", 1, {"fov set"}},
        {"/renderstats x", 0, {}}, // exact: nothing matches
        {"/renderstats", 1, {}},
        {"/togglespy", 1, {"Spy mode ON"}},
        {"\\togglespy", 1, {"Spy mode OFF"}},
        {"/togglefps", 1, {"FPS display ON"}},
        {"/toggletime", 1, {"Time display ON"}},
        {"/toggleping", 1, {"Ping display ON"}},
        {"/togglefps now", 0, {}},
        {"/bbopt 12", 1, {"Billboard optimization window is now 12"}},
        {"/messagelines 5000", 1, {"Maximum showing messages is now 1000"}},
        {"/  messagelines -3", 1, {"Maximum showing messages is now 0"}},
        {"/messagelines 20", 1, {"Maximum showing messages is now 20"}},
        {"/messagelines x", 1, {"Maximum showing messages is now 20"}},
        {"/messagelinesx 5", 0, {}}, // a word command needs a blank after its name
        {"/demobackups 3", 1, {"Now keeping 3 demo backups"}},
        {"/forcereload", 1, {"Track will be reloaded on next restart"}},
        {"/pipe", 0, {}}, // no rider watched
        {"/camangle 10 20", 0, {}},
        {"/nosuchcommand", 0, {}},
        {"/", 0, {}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(run_console_command(c.line), c.result) << c.line;
        // Compared for every case, also those expecting no message, so that a stray line is blamed
        // on the command that posted it and not on the next one.
        EXPECT_EQ(posted(), c.messages) << c.line;
    }
    EXPECT_EQ(fov_slider.value, 90);
    EXPECT_EQ(draw_render_stats, 1);
    EXPECT_EQ(spy_mode, 0);
    EXPECT_EQ(draw_fps, 1);
    EXPECT_EQ(draw_time, 1);
    EXPECT_EQ(draw_ping, 1);
    EXPECT_EQ(billboard_optimize_lookahead, 12);
    EXPECT_EQ(message_lines, 20);
    EXPECT_EQ(demo_backups, 3);
    EXPECT_EQ(track_reload_pending, 1);
}

TEST_F(console_test, keyframes_are_added_from_the_free_camera_listed_and_cleared)
{
    camera_keyframes.count = 0;
    free_camera.position[0] = 1;
    free_camera.position[1] = 2;
    free_camera.position[2] = 3;
    // A yaw of a quarter turn shows up in the listing as a half-angle rotation: the sine and
    // cosine of 45 degrees are both 0.71, the second and fourth numbers of rot.
    free_camera.look_state[0] = float(M_PI / 2); // yaw
    free_camera.look_state[1] = 0;
    fov_slider.value = 80;
    // The later key is added first, so the list is in time order only if the second addition is
    // inserted before it. Both ticks are multiples of 128, which the listing shows as whole
    // seconds: 256 becomes 2.00 and 128 becomes 1.00.
    race_tick = 256;
    EXPECT_EQ(run_console_command("/addkey"), 1);
    race_tick = 128;
    EXPECT_EQ(run_console_command("/addkey"), 1);
    EXPECT_EQ(posted(), (lines{"Keyframe added", "Keyframe added"}));
    ASSERT_EQ(camera_keyframes.count, 2);
    const camera_keyframe* keys = static_cast<camera_keyframe*>(camera_keyframes.items);
    EXPECT_EQ(keys[0].time, 128); // kept in time order
    EXPECT_EQ(keys[1].field_of_view, 80);
    EXPECT_EQ(run_console_command("/listkeys"), 1);
    // The listing is compared as text, so the number of decimals and the sign on the third
    // rotation value's zero count as well.
    EXPECT_EQ(posted(),
        (lines{"pos = { 1.00, 2.00, 3.00 }, rot = { 0.00, 0.71, -0.00, 0.71 }, time = 1.00",
            "pos = { 1.00, 2.00, 3.00 }, rot = { 0.00, 0.71, -0.00, 0.71 }, time = 2.00"}));
    EXPECT_EQ(run_console_command("/togglekeycam"), 1);
    EXPECT_EQ(keyframe_camera_on, 1);
    EXPECT_EQ(run_console_command("/clearkeys"), 1);
    EXPECT_EQ(camera_keyframes.count, 0);
    EXPECT_EQ(posted(), (lines{"Keycam mode ON", "Keyframes cleared"}));
}

TEST_F(console_test, deletekey_removes_the_key_nearest_the_race_tick)
{
    struct Case {
        std::vector<int> keys;
        int tick;
        std::vector<int> left;
    };
    // The key with the smallest distance to the tick goes. At tick 180 the distances to 100 and
    // 300 are 80 and 120, so 100 is removed; at 250 they are 150 and 50, so 300 is. A tick before
    // the first or after the last key removes that end key, however far away it is.
    const Case cases[] = {
        {{100, 300}, 180, {300}},
        {{100, 300}, 250, {100}},
        {{100, 300}, 200, {300}}, // as near to both: the earlier goes
        {{100, 300}, 50, {300}},
        {{100, 300}, 400, {100}},
        {{100, 200, 300}, 200, {100, 300}},
        {{100}, 500, {}},
        {{}, 0, {}},
    };
    for (const Case& c : cases) {
        // Empties the list left by the case before; the keys are then added directly, without the
        // console, so that the only message to expect is the deletion's.
        camera_keyframes.count = 0;
        for (int t : c.keys)
            add_camera_keyframe(&free_camera, 70, t);
        race_tick = c.tick;
        EXPECT_EQ(run_console_command(c.tick % 2 ? "/rmkey" : "/deletekey"), 1);
        // The same message is expected for the last case, where the list was empty and there was
        // nothing to delete.
        EXPECT_EQ(posted(), lines{"Keyframe deleted"});
        std::vector<int> left;
        for (int i = 0; i < camera_keyframes.count; i++)
            left.push_back(static_cast<camera_keyframe*>(camera_keyframes.items)[i].time);
        EXPECT_EQ(left, c.left) << c.tick;
    }
}

TEST_F(console_test, renderstats_switches_the_display_on_and_clears_the_maxima)
{
    // Filled with a value other than 0, so that the zeros checked below can only come from the
    // command.
    for (int& m : render_maxima)
        m = 99;
    draw_render_stats = 0;
    EXPECT_EQ(run_console_command("/renderstats"), 1);
    EXPECT_EQ(draw_render_stats, 1);
    for (int m : render_maxima)
        EXPECT_EQ(m, 0);
}

TEST_F(console_test, fpshist_posts_the_eight_counters_and_empties_them)
{
    int counts[8] = {5, 4, 0, 0, 0, 0, 1, 2};
    memcpy(frame_time_histogram, counts, sizeof counts);
    EXPECT_EQ(run_console_command("/fpshist"), 1);
    // The counters are posted in array order under labels that halve from 128 to 1, so counts[0] =
    // 5 appears as 128=5 and counts[7] = 2 as 1=2. The blank at the end belongs to the line.
    EXPECT_EQ(posted(), lines{"128=5 64=4 32=0 16=0 8=0 4=0 2=1 1=2 "});
    for (int count : frame_time_histogram)
        EXPECT_EQ(count, 0);
}

TEST_F(console_test, chat_goes_out_at_most_once_in_two_seconds)
{
    // With no connection, a chat line that passes the rate limit posts "Not connected to server".
    // That message is how the test tells an accepted line from one refused as spam.
    net_client.socket = -1;
    EXPECT_EQ(run_console_command("hello"), 1);
    EXPECT_EQ(posted(), lines{"Not connected to server"});
    // The time is recorded although nothing could be sent, so a failed line counts towards the
    // limit too.
    EXPECT_EQ(last_chat_time, 100);
    game_clock = 102; // not more than 2 s later
    EXPECT_EQ(run_console_command("again"), 0);
    EXPECT_EQ(posted(), lines{"No one likes a spammer"});
    // A refused line must leave the time alone. If it restarted the wait at 102, the line at
    // 102.01 would be refused as well, and a player who kept trying would never get through.
    EXPECT_EQ(last_chat_time, 100);
    // 2.01 seconds after the accepted line at 100. The limit is strict: exactly 2 seconds, tried
    // above, is still too early.
    game_clock = 102.01;
    EXPECT_EQ(run_console_command("again"), 1);
    EXPECT_EQ(posted(), lines{"Not connected to server"});
}

TEST_F(console_test, entered_lines_walk_back_and_forth_through_the_history)
{
    for (const char* line : {"/togglefps", "/toggletime", "/toggleping"}) {
        type(line);
        console_key_event(enter);
        EXPECT_STREQ(console_input.buffer, "");
    }
    // An unfinished line, not entered. Walking up must keep it, so that walking back down brings
    // it back.
    type("/tog");
    // Three steps up reach the oldest line, and a fourth stays there. Three steps down pass the
    // two newer lines and end on the unfinished "/tog", where a further step changes nothing.
    const char* walk[][2] = {{"up", "/toggleping"}, {"up", "/toggletime"}, {"up", "/togglefps"},
        {"up", "/togglefps"}, {"down", "/toggletime"}, {"down", "/toggleping"}, {"down", "/tog"},
        {"down", "/tog"}};
    for (auto [key, shown] : walk) {
        console_key_event(strcmp(key, "up") == 0 ? up : down);
        EXPECT_STREQ(console_input.buffer, shown) << key;
        EXPECT_EQ(console_input.cursor, int(strlen(shown)));
    }
    // Three entered lines and one entry for the line being edited.
    EXPECT_EQ(console_history.count, 4);
}

TEST_F(console_test, a_line_that_stays_is_not_kept_and_the_history_holds_100_entries)
{
    type("/nosuchcommand");
    console_key_event(keypad_enter);
    // The command returned 0, so the text stays in the input for the player to correct. The one
    // history entry counted below is the line being edited.
    EXPECT_STREQ(console_input.buffer, "/nosuchcommand");
    EXPECT_EQ(console_history.count, 1);
    console_key_event(8); // Backspace
    EXPECT_STREQ(console_input.buffer, "/nosuchcomman");
    // Enters 120 different lines, more than the history holds. Each one is accepted and so is
    // kept, and set_text_field replaces the text left over from the refused command.
    for (int i = 0; i < 120; i++) {
        set_text_field(&console_input, ("/bbopt " + std::to_string(i)).c_str());
        console_key_event(enter);
    }
    EXPECT_EQ(console_history.count, 100);
    // More steps than there are entries, so the walk ends on the oldest one. One of the 100
    // entries is the line being edited, which leaves 99 for entered lines: of 0 to 119 the newest
    // 99 are 21 to 119.
    for (int i = 0; i < 150; i++)
        console_key_event(up);
    EXPECT_STREQ(console_input.buffer, "/bbopt 21"); // the 99 newest are kept
}

TEST_F(console_test, page_keys_scroll_the_messages_within_0_to_950)
{
    console_key_event(page_down);
    EXPECT_EQ(console_scroll, 0);
    // More presses than the range allows, to run into the upper limit. The single page down
    // afterwards gives 949, so the presses beyond the limit were not stored up.
    for (int i = 0; i < 1000; i++)
        console_key_event(page_up);
    EXPECT_EQ(console_scroll, 950);
    console_key_event(page_down);
    EXPECT_EQ(console_scroll, 949);
}

TEST_F(console_test, the_input_holds_119_characters)
{
    // 200 characters are typed and the input must stop at 119 without writing past its buffer.
    type(std::string(200, 'x').c_str());
    EXPECT_EQ(strlen(console_input.buffer), 119u);
}

TEST_F(console_test, namedemo_names_the_recording_only_while_one_runs)
{
    // The extension adds 7 characters. This word would make a name of 1024 and is refused; the
    // same word one shorter makes 1023 and is accepted in the last case.
    const std::string long_word(1017, 'n');
    struct Case {
        std::string line;
        bool recording;
        bool time_trial;
        const char* message;
        std::string keep_as;
    };
    // During a time trial the command answers as if nothing were recorded, even with a recording
    // open. The extension is added only when the word lacks it, so "race1" and "race1.zrdemo" give
    // the same name. Blanks alone count as no name.
    const Case cases[] = {
        {"/namedemo race1", false, false, "Not currently recording a demo", ""},
        {"/namedemo race1", true, true, "Not currently recording a demo", ""},
        {"/namedemo race1", true, false, "Demo name updated", "race1.zrdemo"},
        {"/namedemo race1.zrdemo", true, false, "Demo name updated", "race1.zrdemo"},
        // Only the first word is taken: the player is told which name that makes.
        {"/namedemo   two words", true, false,
            "Demo name updated: \"two.zrdemo\" (a name ends at a blank)", "two.zrdemo"},
        {"/namedemo one ", true, false, "Demo name updated", "one.zrdemo"},
        {"/namedemo", true, false, "Usage: namedemo <name>", ""},
        {"/namedemo ", true, false, "Usage: namedemo <name>", ""},
        {"/namedemo    ", true, false, "Usage: namedemo <name>", ""},
        {"/namedemo .zrdemo", true, false,
            "Demo name may not contain '/', '\\' or control characters, or start with '.'", ""},
        {"/namedemo " + long_word, true, false, "Name too long", ""},
        {"/namedemo " + long_word.substr(1), true, false, "Demo name updated",
            long_word.substr(1) + ".zrdemo"},
    };
    stream* file = stream_open("@demos/default.zrdemo", "wb");
    ASSERT_TRUE(file);
    for (const Case& c : cases) {
        demo.recording = c.recording ? file : nullptr;
        time_trial_active = c.time_trial;
        // Cleared for each case, so that an expected empty name shows that a refused command wrote
        // nothing.
        demo.keep_as[0] = 0;
        EXPECT_EQ(run_console_command(c.line.c_str()), 1);
        EXPECT_EQ(posted(), lines{c.message}) << c.line;
        EXPECT_EQ(demo.keep_as, c.keep_as) << c.line;
    }
    // The pointer is cleared before the stream is closed, so that demo never refers to a closed
    // stream. Neither this nor the time trial flag is restored by the fixture.
    demo.recording = nullptr;
    time_trial_active = 0;
    stream_close(file);
}

// A name that leads out of the demos folder, would hide the file or is one the recorder itself
// reuses is refused at once, so a race is never named with a name that cannot keep it.
TEST_F(console_test, a_demo_name_that_cannot_be_kept_is_refused_at_once)
{
    const char* refused =
        "Demo name may not contain '/', '\\' or control characters, or start with '.'";
    struct Case {
        std::string word;
        std::string message; // empty: taken
    };
    // "default" alone or followed by two digits is reserved, in any case. One digit, as in
    // "default7", or a letter, as in "defaults", makes an ordinary name. A dot is refused only at
    // the start, so "race.1" passes.
    const Case cases[] = {
        {"sub/kept", refused},
        {"../../escape", refused},
        {"/tmp/kept", refused},
        {"..", refused},
        {".hidden", refused},
        {"back\\slash", refused},
        {"bell\x07", refused},
        {"del\x7f", refused},
        {"default", "The recorder reuses \"default.zrdemo\"; choose another name"},
        {"default.zrdemo", "The recorder reuses \"default.zrdemo\"; choose another name"},
        {"default07", "The recorder reuses \"default07.zrdemo\"; choose another name"},
        // The game's look-ups fold case: these are the recorder's names too.
        {"DEFAULT", "The recorder reuses \"DEFAULT.zrdemo\"; choose another name"},
        {"Default07", "The recorder reuses \"Default07.zrdemo\"; choose another name"},
        {"default7", ""},
        {"defaults", ""},
        {"race.1", ""},
    };
    // Opened straight into demo.recording, which hands the stream over: close_demo_recording ends
    // it below, and the test does not close it itself.
    demo.recording = stream_open("@demos/default.zrdemo", "wb");
    ASSERT_TRUE(demo.recording);
    for (const Case& c : cases) {
        demo.keep_as[0] = 0;
        EXPECT_EQ(run_console_command(("/namedemo " + c.word).c_str()), 1);
        EXPECT_EQ(posted(), lines{c.message.empty() ? "Demo name updated" : c.message}) << c.word;
        EXPECT_EQ(demo.keep_as[0] != 0, c.message.empty()) << c.word;
    }
    demo.keep_as[0] = 0;
    EXPECT_EQ(run_console_command("/namedemo ../../escape"), 1);
    // Closes the recording right after a refused name, with keep_as still empty, so the demo has
    // to stay under its default name.
    close_demo_recording();
    EXPECT_TRUE(file_exists(folders.user + "demos/default.zrdemo"));
    EXPECT_FALSE(file_exists(folders.user + "escape.zrdemo"));
}

TEST_F(console_test, sendfile_refuses_bad_names_and_stops_a_previous_transfer)
{
    write_test_file(folders.user + "outgoing/lap.txt", "laptimes");
    net_client.socket = -1;
    const std::string refusal = "Filename may only contain alphanumeric characters, '_' or '.'";
    struct Case {
        std::string line;
        lines messages;
        bool open;
    };
    // The order matters, since each case starts with the transfer the one before it left. The
    // sixth opens one, the seventh stops it and opens another, and the eighth stops that one
    // before it fails to open its own file, which leaves none.
    const Case cases[] = {
        {"/sendfile a b", {refusal}, false},
        {"/sendfile ../config", {refusal}, false},
        {"/sendfile sub/lap.txt", {refusal}, false},
        {"/sendfile " + std::string(1014, 'a'), {"Filename too long"}, false},
        {"/sendfile missing.txt", {"Can't open file"}, false},
        {"/ sendfile  lap.txt", {"Not connected to server", "Sending file"}, true},
        {"/sendfile lap.txt",
            {"Stopping previous transfer", "Not connected to server", "Sending file"}, true},
        {"/sendfile missing.txt", {"Stopping previous transfer", "Can't open file"}, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(run_console_command(c.line.c_str()), 1);
        EXPECT_EQ(posted(), c.messages) << c.line;
        // Without a connection the file is still opened and the transfer counts as started. The
        // upload's name is filled exactly while its stream is open and is empty otherwise.
        EXPECT_EQ(net_client.upload != nullptr, c.open) << c.line;
        EXPECT_STREQ(net_client.upload_name, c.open ? "namefile lap.txt" : "") << c.line;
    }
}

TEST_F(console_test, listfiles_posts_the_index_entries_that_hold_the_text_in_any_case)
{
    ASSERT_TRUE(build_file_index());
    lines all, png;
    char line[2048];
    // Builds the expected answer from the index itself, so the test does not depend on which files
    // the data folder holds. The loop ends at the first number the index does not know.
    for (int i = 0; describe_data_file(i, line, sizeof line); i++) {
        // The entry is cut to what one console line holds, but the search below uses the uncut
        // text: an entry whose match lies beyond the cut is still expected.
        all.push_back(std::string(line).substr(0, console_line_size - 1));
        std::string lower = line;
        for (char& c : lower)
            c = char(tolower(static_cast<unsigned char>(c)));
        if (lower.find("png") != std::string::npos)
            png.push_back(all.back());
    }
    // Some entries must match and some must not; otherwise a command that listed nothing, or
    // everything, could pass.
    ASSERT_GT(png.size(), 0u);
    ASSERT_LT(png.size(), all.size());
    EXPECT_EQ(run_console_command("/listfiles PNG"), 1);
    lines shown = posted();
    EXPECT_EQ(shown, png);
}

TEST_F(console_test, pipe_takes_the_class_defaults_for_values_not_given)
{
    struct Case {
        const char* bike;
        const char* line;
        float length, spread, gain;
        int first, last;
    };
    // The two bikes have different defaults, so a value taken from the wrong class shows. "/pipe
    // 3.5" replaces the length only. In the last case the numbers after nan are dropped too, and
    // all five values are the defaults.
    const Case cases[] = {
        {"kx125", "/pipe", 1.75f, 0.3f, -0.75f, 0, 15},
        {"450sxf(2013)", "/pipe", 5.0f, 0.918207f, -0.85f, 0, 15},
        {"450sxf(2013)", "/pipe 3.5", 3.5f, 0.918207f, -0.85f, 0, 15},
        {"kx125", "/pipe 2 0.5 -0.5 3 9", 2, 0.5f, -0.5f, 3, 9},
        {"kx125", "/pipe 1e30 -1 99 -5 300", 1e30f, -1, 99, -5, 300},
        {"kx125", "/pipe nan 1 1 1 1", 1.75f, 0.3f, -0.75f, 0, 15},
    };
    for (const Case& c : cases) {
        // Slot 0 is the watched one, set in SetUp; with no rider there the command returns 0.
        rider_state* rider = seat(0, c.bike, slot_robot);
        // A copy of the profile taken before the command runs. The filter is applied to it
        // directly, so the comparison checks which values the command read and filled in, not the
        // filter's own arithmetic.
        engine_profile expected = engine_sounds[0].profile;
        set_pipe_filter(&expected, c.length, c.spread, c.gain, c.first, c.last);
        EXPECT_EQ(run_console_command(c.line), 1) << c.line;
        EXPECT_EQ(posted(), lines{"Pipe updated"});
        const engine_profile& profile = engine_sounds[0].profile;
        for (int band = 0; band < pipe_bands; band++) {
            EXPECT_EQ(profile.tap_offsets[band], expected.tap_offsets[band]) << c.line;
            EXPECT_EQ(profile.tap_gains[band], expected.tap_gains[band]) << c.line;
            // Checked apart from the expected profile, which comes from the same function: even a
            // length of 1e30 must leave each offset above 0 and at most 32768.
            EXPECT_TRUE(profile.tap_offsets[band] > 0 && profile.tap_offsets[band] <= 32768);
        }
        free_rider_state(rider);
        rider_slots[0] = nullptr;
    }
}

TEST_F(console_test, camangle_aims_the_free_camera_in_radians)
{
    seat(0, "kx125", slot_local_human);
    // Set to something other than 0 to show that aiming the camera also clears these two values.
    free_camera.look_state[2] = 1;
    free_camera.look_state[3] = 1;
    EXPECT_EQ(run_console_command("/camangle 90 -30"), 1);
    EXPECT_EQ(posted(), lines{"Camera aimed"});
    EXPECT_FLOAT_EQ(free_camera.look_state[0], float(M_PI / 2));
    EXPECT_FLOAT_EQ(free_camera.look_state[1], float(-M_PI / 6));
    EXPECT_EQ(free_camera.look_state[2], 0);
    EXPECT_EQ(free_camera.look_state[3], 0);
    // With the pitch missing the command posts its usage and must not apply the yaw alone: the
    // camera stays at 90 degrees and does not go to 45.
    EXPECT_EQ(run_console_command("/camangle 45"), 1);
    EXPECT_EQ(posted(), lines{"Usage: camangle <yaw> <pitch>"});
    EXPECT_FLOAT_EQ(free_camera.look_state[0], float(M_PI / 2));
}

TEST_F(console_test, a_written_setup_reads_back_onto_the_local_rider)
{
    rider_state* rider = seat(0, "450sxf(2013)", slot_local_human);
    brake_torque_slider.value = 120;
    // The blanks around the name are dropped; the file read below is plainly "mine".
    EXPECT_EQ(run_console_command("/writesetup  mine "), 1);
    EXPECT_EQ(posted(), lines{"Setup written"});
    std::string text = read_test_file(folders.user + "setups/mine");
    EXPECT_NE(text.find("brake_torque=120"), std::string::npos);
    // Moved away from the written 120, so that finding 120 again proves the file was read. The
    // value must reach both the slider and the seated rider.
    brake_torque_slider.value = 90;
    net_client.rider_info_changed = 0;
    EXPECT_EQ(run_console_command("/readsetup mine"), 1);
    EXPECT_EQ(posted(), lines{"Setup updated"});
    EXPECT_EQ(brake_torque_slider.value, 120);
    EXPECT_EQ(rider->brake_torque, 120.0f);
    EXPECT_EQ(net_client.rider_info_changed, 1);

    net_client.rider_info_changed = 0;
    EXPECT_EQ(run_console_command("/readsetup nosuch"), 1);
    EXPECT_EQ(posted(), lines{"Error reading setup"});
    // The flag is raised even though the setup could not be read.
    EXPECT_EQ(net_client.rider_info_changed, 1);
    EXPECT_EQ(run_console_command("/readsetup"), 1);
    EXPECT_EQ(posted(), lines{"Error reading setup"});
}

TEST_F(console_test, a_setup_that_cannot_be_written_says_so_and_touches_nothing)
{
    write_test_file(folders.user + "config", "volume=3\n");
    // The name is refused for leading out of the setups folder, and the message shows only its
    // last part. The config file must keep its contents.
    EXPECT_EQ(run_console_command("/writesetup ../config"), 1);
    EXPECT_EQ(
        posted(), lines{"Error writing setup: config: not a file name inside the game's folders"});
    EXPECT_EQ(read_test_file(folders.user + "config"), "volume=3\n");
    EXPECT_EQ(run_console_command("/writesetup"), 1);
    EXPECT_EQ(posted(), lines{"Error writing setup"});
    // Every search folder refuses: a file stands where the setups folder should be.
    write_test_file(folders.user + "setups", "");
    // Both folders have to be blocked, because a save refused by the per-user folder goes on to
    // the data folder.
    write_test_file(folders.data + "setups", "");
    EXPECT_EQ(run_console_command("/writesetup mine"), 1);
    EXPECT_EQ(posted(),
        lines{"Error writing setup: mine: setups is in the way (in " + folders.user + ")"});
    EXPECT_EQ(run_console_command("/readsetup ../config"), 1);
    EXPECT_EQ(posted(), lines{"Error reading setup"});
}

// The per-user folder cannot hold setups (a file stands where the folder should be): the setup
// lands in the data folder, which the save says, with why.
TEST_F(console_test, a_setup_written_past_the_per_user_folder_says_where)
{
    // Only the per-user folder is blocked here, so the save succeeds in the data folder.
    write_test_file(folders.user + "setups", "");
    EXPECT_EQ(run_console_command("/writesetup mine"), 1);
    // The long line is wrapped over two of the ring's.
    std::string told;
    // Joins the posted lines with blanks, which undoes the wrapping and also appends the separate
    // "Setup written" line at the end of the expected text.
    for (const std::string& line : posted())
        told += (told.empty() ? "" : " ") + line;
    EXPECT_EQ(told,
        "Saved \"mine\" in " + folders.data +
            "setups/, not in the per-user folder: setups is in the way (in " + folders.user +
            ") Setup written");
    EXPECT_NE(
        read_test_file(folders.data + "setups/mine").find("brake_torque="), std::string::npos);
}

TEST_F(console_test, readsetup_applies_only_to_a_local_rider_that_is_there)
{
    write_test_file(folders.user + "setups/soft", "brake_torque=60\n");
    struct Case {
        int watched;
        int kind; // -1: the slot stays empty
        bool applied;
    };
    // Only a local human in the watched slot takes the setup. Robots, history-driven riders, an
    // empty slot and slot numbers that name no rider are left alone, yet the message is the same
    // each time because the file itself was read.
    const Case cases[] = {{0, slot_local_human, true}, {0, slot_robot, false},
        {0, slot_history_driven, false}, {0, -1, false}, {no_slot, -1, false}, {-1, -1, false}};
    for (const Case& c : cases) {
        rider_state* rider = c.kind >= 0 ? seat(0, "450sxf(2013)", c.kind) : nullptr;
        if (!rider)
            slot_kind[0] = slot_local_human; // an empty slot left as a local one
        watched_slot = c.watched;
        // A rider that must not take the setup is compared with its own earlier value, not with a
        // fixed number.
        float before = rider ? rider->brake_torque : 0;
        EXPECT_EQ(run_console_command("/readsetup soft"), 1);
        EXPECT_EQ(posted(), lines{"Setup updated"});
        if (rider) {
            EXPECT_EQ(rider->brake_torque, c.applied ? 60.0f : before) << c.kind;
            free_rider_state(rider);
            rider_slots[0] = nullptr;
        }
    }
}

TEST_F(console_test, hostile_setup_files_leave_every_setting_in_range)
{
    write_test_file(folders.user + "setups/good", "");
    // Lets the game write a real setup to start from, so that the altered copies still resemble
    // what the reader expects.
    run_console_command("/writesetup good");
    std::string valid = read_test_file(folders.user + "setups/good");
    std::vector<std::string> files = hostile_variants(valid, 7, 60, true);
    // Cases written by hand: a line without an equals sign, a very long line, a key cut off at the
    // end of the file, a number too large for a float, and values that are not finite.
    files.push_back("no equals sign here\n" + std::string(5000, 'x') + "\nbrake_torque");
    files.push_back("brake_torque=" + std::string(5000, '9') + "\n");
    files.push_back("brake_torque=nan\nleveling=inf\nstability=-nan\n");
    files.push_back(test_bytes(4096, 3));
    // Drops the "Setup written" line from above, which would otherwise be counted with the first
    // file.
    posted();
    for (const std::string& bytes : files) {
        write_test_file(folders.user + "setups/bad", bytes);
        EXPECT_EQ(run_console_command("/readsetup bad"), 1);
        EXPECT_EQ(posted(), lines{"Setup updated"});
        // The sliders are not reset between files, so each file is read on top of what the
        // previous ones left, and the range must hold after every one.
        for (const slider_widget* s : {&brake_torque_slider, &leveling_slider, &stability_slider,
                 &roll_damping_slider, &max_dab_speed_slider}) {
            EXPECT_TRUE(std::isfinite(s->value)) << s->label;
            EXPECT_GE(s->value, s->min) << s->label;
            EXPECT_LE(s->value, s->max) << s->label;
        }
    }
}

TEST_F(console_test, hostile_lines_never_crash_or_leave_settings_out_of_range)
{
    seat(0, "kx125", slot_local_human);
    const char* names[] = {"savetrackinfo", "renderstats", "togglespy", "bbopt", "pipe", "namedemo",
        "camangle", "fov", "fpshist", "forcereload", "readsetup", "writesetup", "togglefps",
        "toggletime", "toggleping", "sendfile", "listfiles", "messagelines", "demobackups"};
    std::vector<std::string> lines_in;
    unsigned seed = 1;
    for (const char* name : names) {
        // Eight lengths from 1 to 260 bytes, each with its own seed, so the lines differ from one
        // another but are the same in every run.
        for (int i = 0; i < 8; i++) {
            std::string bytes = test_bytes(size_t(1 + i * 37), seed++);
            for (char& c : bytes) // nothing that names a file outside the test's folders
                c = (c == '/' || c == '\\' || c == '.') ? '_' : c;
            // Each text is tried with a blank after the name and joined straight to it, since
            // prefix, word and exact commands treat the two differently.
            lines_in.push_back(std::string("/") + name + " " + bytes);
            lines_in.push_back(std::string("/") + name + bytes);
        }
        lines_in.push_back(std::string("/") + name + " " + std::string(2000, 'a'));
        lines_in.push_back(std::string("/") + name + " " + std::string(2000, '9'));
    }
    lines_in.push_back("/" + std::string(2000, ' '));
    lines_in.push_back(std::string(2000, 'c'));
    for (const std::string& line : lines_in) {
        // Moves on by more than the two seconds chat has to wait, so that the rate limit does not
        // hide the chat line among these.
        game_clock += 3;
        run_console_command(line.c_str());
        // Checked after every line and not once at the end, because a later command could bring a
        // bad value back into range.
        EXPECT_GE(message_lines, 0);
        EXPECT_LE(message_lines, 1000);
        EXPECT_TRUE(std::isfinite(fov_slider.value));
        EXPECT_GE(fov_slider.value, fov_slider.min);
        EXPECT_LE(fov_slider.value, fov_slider.max);
        EXPECT_TRUE(std::isfinite(free_camera.look_state[0]));
    }
}

} // namespace

// The race pages driven by keys and the pointer: the paged picker, New Race's Start with its
// lineup, limits and rotation, Time Trial, Playback Race's demos; each start recorded instead
// of restarting the race.
#include <gtest/gtest.h>

#include <array>
#include <climits>
#include <cstring>
#include <string>
#include <vector>

#include "platform/growable_array.h"
#include "presentation/menu_pages.h"
#include "presentation/menu_state.h"
#include "presentation/race_menus.h"
#include "race/command_line.h"
#include "race/demo_files.h"
#include "race/race_restart.h"
#include "race/settings.h"
#include "race/track_discovery.h"
#include "resources/console.h"
#include "support/menu_fixture.h"

namespace {

// Replaces the function behind start_menu_race with a recorder, so a test can press its way
// through a page and then inspect the arguments of the race it asked for. The fixture copies the
// global choices, sliders and demo lists when it is constructed, SetUp puts known values in their
// place, and TearDown puts the copies back. Keys go in through tick, page and focus are read from
// menu_screen and menu_focus, and a start lands in the shared starts list. Tests that start
// several races clear that list before each one, because they read entry 0.
struct recorded_start {
    bool time_trial;
    std::array<int, rider_slot_count> lineup;
    int playing_demo, record_demo, race_ticks, laps, skill;
    std::string demo_file;
};
std::vector<recorded_start> starts;

// Stands in for the real start and has to copy whatever it is given: the playback test finds
// demo.file_to_play null again once the start is over, so the name is kept as a string.
void record_start(
    const int* lineup, int playing_demo, int record_demo, int race_ticks, int laps, int skill)
{
    // A null lineup is what marks a time trial; its recorded lineup then stays all zeros from the
    // empty braces.
    recorded_start r{lineup == nullptr, {}, playing_demo, record_demo, race_ticks, laps, skill,
        demo.file_to_play ? demo.file_to_play : ""};
    // Copied by value, so the record keeps the order at the moment of the start even though the
    // global lineup is rotated afterwards.
    if (lineup)
        for (int i = 0; i < rider_slot_count; i++)
            r.lineup[i] = lineup[i];
    starts.push_back(r);
}

// Every setting these pages change, kept and put back.
struct saved_settings {
    // The member initializers take the copies when the fixture object is built, which is before
    // SetUp changes anything.
    choice_widget track = track_choice;
    std::array<choice_widget, gate_choice_count> gates = gate_choices;
    choice_widget record = record_demo_choice, skill = robot_skill_choice,
                  mode = playback_mode_choice;
    slider_widget minutes = minutes_slider, laps = laps_slider;
    int rotation = launch.lineup_rotation;
    void restore()
    {
        track_choice = track;
        gate_choices = gates;
        record_demo_choice = record;
        robot_skill_choice = skill;
        playback_mode_choice = mode;
        minutes_slider = minutes;
        laps_slider = laps;
        launch.lineup_rotation = rotation;
    }
};

class race_menus_test : public menu_test {
  protected:
    saved_settings saved;
    std::vector<std::string> track_names;
    std::vector<const char*> track_pointers;
    menu_race_start kept_start = start_menu_race;
    // Shallow copies: they keep the item pointers of the real lists, so SetUp has to empty the
    // globals without freeing them.
    growable_array kept_files = demo_files, kept_labels = demo_labels;

    void SetUp() override
    {
        menu_test::SetUp();
        starts.clear();
        start_menu_race = record_start;
        tracks(45);
        for (choice_widget& gate : gate_choices)
            gate.current = lineup_empty;
        demo_files = {};
        demo_labels = {};
    }
    // The lists the test built are freed before the kept ones return, and fill_demo_entries runs
    // after that so the entries are made from the restored lists. Where demos was not called,
    // items is null and free does nothing.
    void TearDown() override
    {
        start_menu_race = kept_start;
        saved.restore();
        free(demo_files.items);
        free(demo_labels.items);
        demo_files = kept_files;
        demo_labels = kept_labels;
        fill_demo_entries();
        menu_test::TearDown();
    }
    // The Track choice over n fixture names "Track 0" ...
    void tracks(int n)
    {
        track_names.clear();
        track_pointers.clear();
        // All names are stored before the first pointer is taken, since a growing vector moves its
        // strings and would leave earlier c_str pointers dangling.
        for (int i = 0; i < n; i++)
            track_names.push_back("Track " + std::to_string(i));
        for (const std::string& name : track_names)
            track_pointers.push_back(name.c_str());
        track_choice.names = track_pointers.data();
        track_choice.count = n;
        track_choice.current = 0;
    }
    // Demo files "demos/<label>.zrdemo" with their labels.
    void demos(std::initializer_list<const char*> labels)
    {
        // Static because the arrays hold only pointers into these strings; they stay valid until
        // the next call clears them. File and label alternate, so the label for texts[2] is
        // texts[3].
        static std::vector<std::string> texts;
        texts.clear();
        texts.reserve(2 * labels.size());
        init_growable_array(&demo_files, sizeof(const char*));
        init_growable_array(&demo_labels, sizeof(const char*));
        for (const char* label : labels) {
            texts.push_back(std::string("demos/") + label + ".zrdemo");
            texts.push_back(label);
        }
        for (size_t i = 0; i < texts.size(); i += 2) {
            const char* file = texts[i].c_str();
            const char* label = texts[i + 1].c_str();
            array_append(&demo_files, &file);
            array_append(&demo_labels, &label);
        }
        fill_demo_entries();
    }
    // One tick for each key, so every press acts on the focus the previous one left.
    void down(int n)
    {
        for (int i = 0; i < n; i++)
            tick({menu_code(menu_down)});
    }
    void enter() { tick({menu_code(menu_enter)}); }
};

TEST_F(race_menus_test, the_picker_pages_skip_empty_rows_and_return_to_their_opener)
{
    open_menu_page(page_new_race);
    down(2);
    enter(); // Track opens the picker
    ASSERT_EQ(menu_screen, page_list_picker);
    EXPECT_EQ(picker_return_page, page_new_race);
    // A page holds 20 names, so 45 names make pages of 20, 20 and 5; an empty list still counts as
    // one page.
    EXPECT_EQ(list_page_count(45), 3);
    EXPECT_EQ(list_page_count(0), 1);
    // To Next Page (row 22) and on twice: the third page, which holds 5 names, and no further.
    down(22);
    EXPECT_EQ(menu_focus, 22);
    enter();
    enter();
    enter();
    EXPECT_EQ(picker_page, 2);
    // Entry 4 of page 2 is name 2 * 20 + 4 = 44, the last of the 45, and it stands on row 6
    // because the names begin at row 2.
    EXPECT_STREQ(picker_entries[4].label, "Track 44");
    EXPECT_EQ(picker_entries[5].label, nullptr);
    tick({menu_code(menu_up)});
    EXPECT_EQ(menu_focus, 6); // from Next Page back to the fifth name
    down(1);
    EXPECT_EQ(menu_focus, 22);
    // A click on an empty row does nothing: the focus stays and nothing is chosen.
    draw_menu();
    EXPECT_EQ(picker_entries[7].rect.x0, -1);
    // A point 60 below the last filled row, where the empty rows would be.
    menu_hover(100, (picker_entries[4].rect.y1 + 60));
    EXPECT_EQ(menu_focus, 22);
    tick({menu_code(menu_cursor_left)});
    EXPECT_EQ(menu_screen, page_list_picker);
    EXPECT_EQ(picker_page, 2);
    // Choosing the fourth name: back on New Race at row 0 with the choice made.
    hover_over(picker_entries[3].rect);
    EXPECT_EQ(menu_focus, 5);
    tick({menu_code(menu_cursor_left)});
    EXPECT_EQ(menu_screen, page_new_race);
    EXPECT_EQ(menu_focus, 0);
    // Row 5 is entry 3, and on page 2 that is 2 * 20 + 3 = 43.
    EXPECT_EQ(track_choice.current, 43);
    // Cancel chooses nothing.
    down(2);
    enter();
    // Row 5 gives name 3 and not 43, so the picker opens on its first page again, whatever page
    // the last choice was made on.
    down(5);
    enter(); // Track 3
    EXPECT_EQ(track_choice.current, 3);
    down(2);
    enter();
    enter(); // Cancel on row 0
    EXPECT_EQ(menu_screen, page_new_race);
    EXPECT_EQ(track_choice.current, 3);
}

TEST_F(race_menus_test, a_picker_over_no_names_has_one_page_of_empty_rows)
{
    tracks(0);
    open_menu_page(page_new_race);
    open_list_picker(&track_choice, "Choose Track", set_picked_choice);
    down(1);
    // Row 1 takes the focus even without names; the next step passes over the 20 name rows to row
    // 22.
    EXPECT_EQ(menu_focus, 1);
    down(1);
    EXPECT_EQ(menu_focus, 22);
    enter();
    EXPECT_EQ(picker_page, 0);
}

TEST_F(race_menus_test, start_hands_the_restart_the_gates_limits_laps_skill_and_record_flag)
{
    gate_choices[0].current = lineup_human;
    gate_choices[5].current = lineup_two_stroke_robot;
    gate_choices[39].current = lineup_robot;
    struct Case {
        double minutes;
        int ticks;
    };
    // Ten minutes are 10 * 60 * 128 = 76800 ticks, and 0 minutes are handed on as 0. The gates are
    // set once outside the loop, so the second case also needs the first start to have left them
    // in place.
    for (Case c : {Case{0, 0}, Case{10, 76800}}) {
        starts.clear();
        minutes_slider.value = c.minutes;
        laps_slider.value = 7;
        robot_skill_choice.current = 2;
        record_demo_choice.current = 1;
        open_menu_page(page_new_race);
        down(1);
        enter();
        EXPECT_EQ(menu_screen, -1);
        ASSERT_EQ(starts.size(), 1u);
        const recorded_start& s = starts[0];
        EXPECT_FALSE(s.time_trial);
        EXPECT_EQ(s.race_ticks, c.ticks);
        EXPECT_EQ(s.laps, 7);
        EXPECT_EQ(s.skill, 2);
        EXPECT_EQ(s.record_demo, 1);
        EXPECT_EQ(s.playing_demo, 0);
        EXPECT_EQ(s.lineup[0], lineup_human);
        EXPECT_EQ(s.lineup[5], lineup_two_stroke_robot);
        EXPECT_EQ(s.lineup[39], lineup_robot);
        // No gate was set for slot 40, so it has to arrive empty.
        EXPECT_EQ(s.lineup[40], lineup_empty);
    }
}

TEST_F(race_menus_test, rotate_lineup_moves_every_gate_by_its_value_modulo_160)
{
    struct Case {
        int option;
        int r;
    };
    // The remainder is brought into 0 to 159 for negative values too: -1 gives 159, INT_MAX leaves
    // 127, and INT_MIN leaves -128, which becomes 32.
    for (Case c :
        {Case{1, 1}, Case{-1, 159}, Case{161, 1}, Case{INT_MAX, 127}, Case{INT_MIN, 32}}) {
        SCOPED_TRACE(c.option);
        starts.clear();
        // Neighbouring gates get different values, so a rotation that is off by one shows.
        for (int g = 0; g < gate_choice_count; g++)
            gate_choices[g].current = g % 5;
        launch.lineup_rotation = c.option;
        open_menu_page(page_new_race);
        down(1);
        enter();
        ASSERT_EQ(starts.size(), 1u);
        EXPECT_EQ(starts[0].lineup[3], 3); // the race starts with the gates as shown
        for (int i = 0; i < rider_slot_count; i++) {
            int before = i < gate_choice_count ? i % 5 : lineup_empty;
            // The value of slot i moves to slot i + r, wrapping at the end: with r = 159 gate 0
            // goes to slot 159 and gate 1 to slot 0.
            ASSERT_EQ(lineup[(i + c.r) % rider_slot_count], before) << i;
        }
        // The choices on the page follow the rotated lineup, so the next start from the page uses
        // the new order.
        for (int g = 0; g < gate_choice_count; g++)
            ASSERT_EQ(gate_choices[g].current, lineup[g]) << g;
    }
}

TEST_F(race_menus_test, time_trial_starts_without_a_lineup)
{
    robot_skill_choice.current = 1;
    open_menu_page(page_time_trial);
    down(1);
    enter();
    EXPECT_EQ(menu_screen, -1);
    ASSERT_EQ(starts.size(), 1u);
    EXPECT_TRUE(starts[0].time_trial);
    // The trial gets 1000 laps and a tick limit of 0, although the test sets neither slider.
    EXPECT_EQ(starts[0].laps, 1000);
    EXPECT_EQ(starts[0].race_ticks, 0);
    EXPECT_EQ(starts[0].record_demo, 0);
    EXPECT_EQ(starts[0].skill, 1);
    // Its Track row opens the picker and comes back here.
    open_menu_page(page_time_trial);
    down(2);
    enter();
    EXPECT_EQ(menu_screen, page_list_picker);
    EXPECT_EQ(picker_return_page, page_time_trial);
}

TEST_F(race_menus_test, playback_plays_the_demo_alone_or_raced_against)
{
    demos({"default", "mine"});
    record_demo_choice.current = 1;
    struct Case {
        int mode;
        int entry;
        int human_gate; // -1: no human
        int record;
        bool message;
    };
    // Mode 0 leaves the human out and drops the recording without a message. Mode 1 adds the human
    // at gate 0 when no gate is set to human, and records unless the demo being played is the
    // default one, which brings the message.
    for (Case c : {Case{0, 1, -1, 0, false}, Case{1, 1, 0, 1, false}, Case{1, 0, 0, 0, true}}) {
        SCOPED_TRACE(c.entry);
        starts.clear();
        clear_console_ring();
        playback_mode_choice.current = c.mode;
        open_menu_page(page_playback);
        // The demos begin at row 3, so entry 1 is on row 4.
        down(3 + c.entry);
        enter();
        EXPECT_EQ(menu_screen, -1);
        ASSERT_EQ(starts.size(), 1u);
        const recorded_start& s = starts[0];
        EXPECT_EQ(s.playing_demo, 1);
        EXPECT_EQ(s.laps, 10);
        EXPECT_EQ(s.record_demo, c.record);
        EXPECT_EQ(s.demo_file, c.entry ? "@demos/mine.zrdemo" : "@demos/default.zrdemo");
        for (int i = 0; i < rider_slot_count; i++)
            ASSERT_EQ(s.lineup[i], i == c.human_gate ? lineup_human : lineup_empty) << i;
        // The line before next_line in a ring of 1000: next_line 5 gives 4, and 0 wraps to 999.
        // The ring was cleared above, so a message from an earlier case cannot match.
        const char* newest = console_ring.lines[(console_ring.next_line + 999) % 1000];
        EXPECT_EQ(strcmp(newest, "Can't record and play from same file - recording disabled") == 0,
            c.message);
        EXPECT_EQ(demo.file_to_play, nullptr);
    }
    // The human's gate is the first "Human" Gate choice.
    gate_choices[6].current = lineup_human;
    gate_choices[9].current = lineup_human;
    starts.clear();
    open_menu_page(page_playback);
    down(4);
    enter();
    ASSERT_EQ(starts.size(), 1u);
    EXPECT_EQ(starts[0].lineup[6], lineup_human);
    EXPECT_EQ(starts[0].lineup[9], lineup_empty);
    // Down from the last demo reaches Next Page.
    open_menu_page(page_playback);
    // Rows 1 to 4 take four steps, and the fifth jumps the empty demo rows to row 23.
    down(5);
    EXPECT_EQ(menu_focus, 23);
}

TEST_F(race_menus_test, a_key_after_a_page_change_in_the_same_tick_does_nothing)
{
    open_menu_page(page_main);
    // Enter on row 0 opens New Race, and the Down after it must not move the focus there.
    tick({menu_code(menu_enter), menu_code(menu_down)});
    EXPECT_EQ(menu_screen, page_new_race);
    EXPECT_EQ(menu_focus, 0);
    down(1);
    EXPECT_EQ(menu_focus, 1);
    // Up goes to row 0, Enter there returns to the main page, and the Down is dropped again.
    tick({menu_code(menu_up), menu_code(menu_enter), menu_code(menu_down)});
    EXPECT_EQ(menu_screen, page_main);
    EXPECT_EQ(menu_focus, 0);
}

} // namespace

// The configuration file: every key written reads back into its record, the line and value
// rules, hostile files, and saves that keep the old file when the disk is full.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "platform/display.h"
#include "race/bike_setup.h"
#include "race/config_file.h"
#include "race/game_main.h"
#include "race/setting_values.h"
#include "race/settings.h"
#include "resources/console.h"
#include "support/data_folders_fixture.h"
#include "support/file_fixture.h"
#include "support/hostile_bytes.h"
#include "support/log_capture.h"
#include "terrain/track_loader.h"

namespace {

// The two arrays run in parallel: entry 1 is the folder tracks/b under the name Beta. They have
// static lifetime because the track list and the choice keep pointers to them.
const char* folders_of_tracks[] = {"tracks/a", "tracks/b"};
const char* names_of_tracks[] = {"Alpha", "Beta"};

struct config_test : testing::Test {
    test_folders folders;
    void SetUp() override
    {
        folders = use_test_folders();
        // The entry of zeros ends the list; no count is passed.
        const display_mode modes[] = {{800, 600, 24}, {1024, 768, 24}, {0, 0, 0}};
        build_video_mode_list_from(modes);
        // The list and the choice must agree in length and order, because the choice's index picks
        // the folder that is written as the track.
        track_list = {folders_of_tracks, names_of_tracks, 2};
        track_choice.names = names_of_tracks;
        track_choice.count = 2;
    }
    void TearDown() override { track_list = {nullptr, nullptr, 0}; }
    std::string config_path() { return folders.user + "config"; }
    // Replaces the whole file and reads it, but does not reset any setting first. A key that is
    // absent or refused therefore keeps what an earlier read left.
    void read(const std::string& text)
    {
        write_test_file(config_path(), text);
        read_config();
    }
    // Saves the current settings and returns the file's text. A failed save is reported but does
    // not end the test, so the text may then be that of an older file.
    std::string written()
    {
        EXPECT_EQ(write_config(), 1);
        return read_test_file(config_path());
    }
};

// Takes what stands before the first equals sign. A line without one is returned whole, as npos
// then reaches to its end.
std::vector<std::string> keys_of(const std::string& text)
{
    std::vector<std::string> keys;
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);)
        keys.push_back(line.substr(0, line.find('=')));
    return keys;
}

// Every record of the table moved away from its current value; the bindings take both forms.
void change_every_setting(int round)
{
    // The table ends at a null key, and the kind decides which type the record pointer is cast to.
    for (const setting_key* key = config_keys; key->key; key++) {
        switch (key->kind) {
        case setting_int:
            *static_cast<int*>(key->record) = round * 7 + 3;
            break;
        case setting_choice: {
            auto* choice = static_cast<choice_widget*>(key->record);
            // Moves on by one entry and wraps, so a choice with at least two entries really
            // changes.
            choice->current = (choice->current + 1) % choice->count;
            break;
        }
        case setting_slider: {
            auto* slider = static_cast<slider_widget*>(key->record);
            // The ends of the range are used because they are legal, so reading them back does not
            // clamp them.
            slider->value = slider->value == slider->max ? slider->min : slider->max;
            break;
        }
        case setting_text:
            set_text_field(static_cast<text_field_widget*>(key->record), round ? "b.example" : "a");
            break;
        case setting_binding: {
            auto* binding = static_cast<key_binding*>(key->record);
            // The form depends on the binding's place in the table plus the round. Neighbouring
            // bindings get different forms, and each binding changes form from one round to the
            // other.
            bool axis = (key - config_keys + round) % 2;
            parse_axis_pair(binding, axis ? "(0.5,-2)joystick 1 axis 0" : "(k)right shift");
            break;
        }
        // These have no single record to change; the gates, the history and the track are set
        // after the loop.
        case setting_special:
            break;
        }
    }
    // Runs through five kinds of gate: in round 1 gate 39 gets (39 + 1) % 5 = 0.
    for (int n = 0; n < gate_choice_count; n++)
        gate_choices[n].current = (n + round) % 5;
    for (int n = 0; n < server_history_count; n++)
        snprintf(server_name_history[n], server_history_size, "%s%d", round ? "h" : "", n);
    track_choice.current = round % 2;
    // The name and the Stability stand for the setup values, which the configuration also carries.
    set_text_field(&rider_name_field, round ? "Two" : "One");
    stability_slider.value = round ? 40 : 70;
}

TEST_F(config_test, every_key_written_reads_back_into_the_same_record)
{
    change_every_setting(1);
    set_message_lines(12);
    std::string first = written();
    // Moves the settings away again, so that what is found after the read can only have come from
    // the first text.
    change_every_setting(0);
    set_message_lines(3);
    // Guards against a test that proves nothing: if both rounds gave the same text, the comparison
    // below would pass without any reading. This call also overwrites the file, which is why the
    // first text is written back next.
    ASSERT_NE(written(), first);
    write_test_file(config_path(), first);
    read_config();
    // Start-up selects the Track choice by the track read, as the Track is written from it.
    track_choice.current = strcmp(configured_track_name, "tracks/b") == 0;
    // One comparison of texts covers every key; the checks below name single records to show that
    // the values also arrived where the program looks for them.
    EXPECT_EQ(written(), first);

    EXPECT_EQ(message_lines, 12);
    EXPECT_STREQ(configured_track_name, "tracks/b");
    EXPECT_STREQ(front_brake_binding.axis_name, "joystick 1 axis 0");
    EXPECT_EQ(front_brake_binding.axis_offset, 0.5f);
    EXPECT_EQ(front_brake_binding.axis_scale, -2.0f);
    // A binding holds a key or an axis, never both. Reading one form has to clear the other, which
    // round 0 had set.
    EXPECT_EQ(front_brake_binding.key_name, nullptr);
    EXPECT_STREQ(throttle_binding.key_name, "right shift");
    EXPECT_EQ(throttle_binding.axis_name, nullptr);
    EXPECT_EQ(gate_choices[39].current, 0);
    EXPECT_STREQ(server_name_history[15], "h15");
    EXPECT_STREQ(rider_name_field.buffer, "Two");

    // Table order: 11 keys, the 40 gates, 2 keys, the 53 setup keys, 2 keys, the 16 history
    // lines, 25 keys and the 20 bindings last; the two read-only keys never.
    std::vector<std::string> keys = keys_of(first);
    // The sum is 169. The gates fill places 11 to 50, the setup keys 53 to 105 and the history
    // starts at 108, so a key added to the table shifts the fixed places checked below.
    ASSERT_EQ(keys.size(), 11u + 40 + 2 + 53 + 2 + 16 + 25 + 20);
    EXPECT_EQ(keys[0], "xres");
    EXPECT_EQ(keys[6], "track");
    EXPECT_EQ(keys[11], "slot00");
    EXPECT_EQ(keys[50], "slot39");
    EXPECT_EQ(keys[53], "bike");
    EXPECT_EQ(keys[53 + 52], "rider_mass_distribution");
    EXPECT_EQ(keys[106], "video_mode");
    EXPECT_EQ(keys[108], "server_name_hist00");
    EXPECT_EQ(keys[keys.size() - 20], "throttle_key");
    EXPECT_EQ(keys.back(), "screenshot_key");
    EXPECT_EQ(first.find("use_fbo"), std::string::npos);
    EXPECT_EQ(first.find("ground_texture_distance"), std::string::npos);
    EXPECT_EQ(first.find('\r'), std::string::npos);
}

TEST_F(config_test, the_line_rules_and_each_kind_of_value)
{
    read("laps=7\r\n"
         "fov =20\n"
         "minutes=abc\n"
         "skill=expert\n"
         "record=Yes\r\r\n"
         "server_name=a.example\r\n"
         "no equals sign\n"
         "=3\n"
         "xres=99999999999\n"
         "yres=-99999999999\n"
         "message_lines=1000000\n"
         "draw_ping=12abc\n"
         "volume=nan\n"
         "comp_volume=1e999\n"
         "ground_detail=-inf\n"
         "model_detail=0x10\n"
         "unknown=1\n"
         "ground_texture_distance=5");
    // The carriage return of the first line is not part of the value.
    EXPECT_EQ(laps_slider.value, 7);
    // The blank before the equals sign makes the key "fov ", which matches nothing.
    EXPECT_EQ(fov_slider.value, 110);
    EXPECT_EQ(minutes_slider.value, 0);
    // Names are compared with their case: expert is ignored here, while Expert selects entry 2
    // below.
    EXPECT_EQ(robot_skill_choice.current, 0);
    EXPECT_EQ(record_demo_choice.current, choice_yes);
    EXPECT_STREQ(server_name_field.buffer, "a.example");
    // Integers beyond the range stop at its end and do not wrap.
    EXPECT_EQ(window_xres, INT_MAX);
    EXPECT_EQ(window_yres, INT_MIN);
    EXPECT_EQ(message_lines, 1000);
    EXPECT_EQ(draw_ping, 12);
    // nan, an overflow and -inf are all refused, so these sliders keep their values and are not
    // moved to a limit.
    EXPECT_EQ(volume_slider.value, 10);
    EXPECT_EQ(comp_volume_slider.value, 8);
    EXPECT_EQ(ground_detail_slider.value, 70);
    // Hexadecimal is accepted: 0x10 is 16.
    EXPECT_EQ(model_detail_slider.value, 16);

    read("laps=80\nskill=Expert\nmessage_lines=-4\n");
    // A finite number beyond the range is clamped, so 80 becomes the maximum of 50.
    EXPECT_EQ(laps_slider.value, 50);
    EXPECT_EQ(robot_skill_choice.current, 2);
    EXPECT_EQ(message_lines, 0);
    read("laps=x\n");
    // A refused value keeps the current 50 and does not bring back the default.
    EXPECT_EQ(laps_slider.value, 50);
    EXPECT_NE(written().find("\nlaps=50.000000\n"), std::string::npos);
}

TEST_F(config_test, a_line_over_1023_characters_is_skipped_whole)
{
    // Read in pieces, its tail would set the laps.
    std::string long_line = "server_name=" + std::string(1011, 'a');
    // The first line is 1023 characters and then laps=9, so cutting it at the limit would leave a
    // valid setting behind. The server name line has 12 + 1011 = 1023 characters and just fits.
    // The last line has no newline and must still count.
    read(std::string(1023, 'x') + "laps=9\n" + long_line + "\nminutes=" + std::string(1100, '4') +
        "\nlaps=3");
    EXPECT_EQ(laps_slider.value, 3);
    // The line of digits is also too long. Had it been cut and read, the minutes would have gone
    // to their maximum.
    EXPECT_EQ(minutes_slider.value, 0);
    // Exactly 1023 characters are a line; the field keeps its capacity.
    EXPECT_EQ(std::string(server_name_field.buffer), std::string(127, 'a'));
}

TEST_F(config_test, bindings_read_as_keys_or_axes)
{
    struct Case {
        const char* value;
        const char* key_name; // null: none
        const char* axis_name;
        float offset, scale;
    };
    // An axis is written as an offset and a scale in brackets and then its name, with blanks
    // allowed in front and after the comma. Anything that does not parse so, or is not finite, is
    // taken whole as a key name. A leading (k) marks a key and is removed; with nothing after it
    // the name is empty, not null.
    const Case cases[] = {
        {"(0,-1)pad", nullptr, "pad", 0, -1},
        {"  (0.25, 2)wheel axis", nullptr, "wheel axis", 0.25f, 2},
        {"x", "x", nullptr, 0, 1},
        {"(k)x", "x", nullptr, 0, 1},
        {"(k)", "", nullptr, 0, 1},
        {"(nan,1)pad", "(nan,1)pad", nullptr, 0, 1},
        {"(1,inf)pad", "(1,inf)pad", nullptr, 0, 1},
        {"(1e999,1)pad", "(1e999,1)pad", nullptr, 0, 1},
        {"(1 1)pad", "(1 1)pad", nullptr, 0, 1},
        {"(2,3", "(2,3", nullptr, 0, 1},
    };
    for (const Case& c : cases) {
        // Any nonzero code will do: it shows that reading a binding clears the code belonging to
        // the old one.
        throttle_binding.key_code = 45;
        read(std::string("throttle_key=") + c.value + "\n");
        if (c.key_name)
            EXPECT_STREQ(throttle_binding.key_name, c.key_name) << c.value;
        else
            EXPECT_EQ(throttle_binding.key_name, nullptr) << c.value;
        if (c.axis_name)
            EXPECT_STREQ(throttle_binding.axis_name, c.axis_name) << c.value;
        else
            EXPECT_EQ(throttle_binding.axis_name, nullptr) << c.value;
        // The key cases expect 0 and 1 although the axis case before them left 0.25 and 2, so
        // reading a key must also reset the axis numbers.
        EXPECT_EQ(throttle_binding.axis_offset, c.offset) << c.value;
        EXPECT_EQ(throttle_binding.axis_scale, c.scale) << c.value;
        EXPECT_EQ(throttle_binding.key_code, 0) << c.value;
    }
    // Unbound, a binding writes no line, so the next start gives it its default again.
    throttle_binding.key_name = throttle_binding.axis_name = nullptr;
    std::string text = written();
    EXPECT_EQ(text.find("throttle_key"), std::string::npos);
    EXPECT_NE(text.find("\nfront_brake_key=(k)c\n"), std::string::npos);
    // The escapes in this literal stand for one backslash, which the file holds as it is.
    EXPECT_NE(text.find("\nrewind_key=(k)\\\n"), std::string::npos);
}

TEST_F(config_test, use_fbo_picks_the_hardware_method_unless_a_later_line_names_one)
{
    read("use_fbo=No\n");
    // The old key is read but never written. It acts by moving the render_texture choice, so the
    // order of the two lines decides the result.
    EXPECT_EQ(render_texture_choice.current, 1); // Hardware/Copy
    read("use_fbo=Yes\n");
    EXPECT_EQ(render_texture_choice.current, 2); // Hardware/Direct
    read("use_fbo=No\nrender_texture=Software\n");
    EXPECT_EQ(render_texture_choice.current, 0);
    EXPECT_EQ(use_fbo_choice.current, choice_no);
}

TEST_F(config_test, gates_history_video_mode_and_track)
{
    // Slot numbers need two digits and end at 39, so slot5 and slot40 match nothing, and robot
    // fails on its case. The history likewise ends at 15.
    read("slot00=Robot (2 stroke)\nslot39=Human\nslot40=Robot\nslot5=Robot\nslot19=robot\n"
         "server_name_hist00=" +
        std::string(127, 's') + "\nserver_name_hist01=" + std::string(128, 't') +
        "\nserver_name_hist16=x\n"
        "video_mode=Windowed\ntrack=tracks/zz\n");
    EXPECT_EQ(gate_choices[0].current, 3);
    EXPECT_EQ(gate_choices[39].current, 1);
    EXPECT_EQ(gate_choices[5].current, 0);
    EXPECT_EQ(gate_choices[19].current, 1);          // the default Human stays
    EXPECT_EQ(strlen(server_name_history[0]), 127u); // the Server field's whole capacity
    // An address of 128 characters is dropped whole, since a shortened one would name a different
    // server.
    EXPECT_STREQ(server_name_history[1], "");
    EXPECT_EQ(video_mode_choice.current, video_mode_windowed);
    // A folder that is not in the track list is still kept as read.
    EXPECT_STREQ(configured_track_name, "tracks/zz");
    // The Track choice names the folder written; the defaults of the gates stand.
    track_choice.current = 0;
    std::string text = written();
    // What is written comes from the Track choice, so tracks/zz does not return to the file.
    EXPECT_NE(text.find("\ntrack=tracks/a\n"), std::string::npos);
    EXPECT_NE(text.find("\nslot17=Robot\nslot18=Robot\nslot19=Human\n"), std::string::npos);
    EXPECT_NE(text.find("\nvideo_mode=Windowed\n"), std::string::npos);
}

// The Multiplayer page keeps an address as long as its Server field holds; the next start
// reads it back.
TEST_F(config_test, a_server_address_of_the_fields_whole_capacity_survives_a_restart)
{
    // The history is global and its first entry is put back at the end of the test.
    std::string saved = server_name_history[0];
    std::string address(size_t(server_name_field.capacity), 'a');
    snprintf(server_name_history[0], server_history_size, "%s", address.c_str());
    std::string text = written();
    // Emptied first, so that the address can only come from the file.
    server_name_history[0][0] = 0;
    read(text);
    EXPECT_EQ(server_name_history[0], address);
    snprintf(server_name_history[0], server_history_size, "%s", saved.c_str());
}

TEST_F(config_test, hostile_files_leave_the_settings_sound)
{
    // The program's own output is the base, so the damaged variants touch lines of every kind it
    // writes.
    std::string valid = written();
    auto variants = hostile_variants(valid, 130, 400, true);
    for (size_t v = 0; v < variants.size(); v++) {
        read(variants[v]);
        for (const setting_key* key = config_keys; key->key; key++) {
            if (key->kind == setting_slider) {
                auto* s = static_cast<const slider_widget*>(key->record);
                double slack = (s->max - s->min) * 1e-6;
                // A NaN fails this as well, because its comparisons are false.
                ASSERT_TRUE(s->value >= s->min - slack && s->value <= s->max + slack)
                    << key->key << " in variant " << v;
            } else if (key->kind == setting_choice) {
                auto* c = static_cast<const choice_widget*>(key->record);
                ASSERT_TRUE(c->current >= 0 && c->current < c->count) << key->key;
            } else if (key->kind == setting_binding) {
                auto* b = static_cast<const key_binding*>(key->record);
                ASSERT_TRUE(std::isfinite(b->axis_offset) && std::isfinite(b->axis_scale));
            }
        }
        ASSERT_TRUE(message_lines >= 0 && message_lines <= 1000);
        for (auto& entry : server_name_history)
            ASSERT_LT(strlen(entry), 128u);
    }
    // A NUL ends the value.
    laps_slider.value = 5;
    // Each octal escape takes exactly three digits, so the 9 after \000 is a character of its own.
    // The length of 26 is given because the string would otherwise end at the first NUL.
    read(std::string("laps=\0009\nfov=12\0000\nxres=1\0002\n", 26));
    // Nothing is left before the NUL, and an empty value changes nothing.
    EXPECT_EQ(laps_slider.value, 5);
    EXPECT_EQ(fov_slider.value, 12);
    EXPECT_EQ(window_xres, 1);
}

TEST_F(config_test, a_failed_save_keeps_the_old_file_and_says_so_once)
{
    const std::string old = "laps=9\nfov=40\n";
    struct Case {
        const char* what;
        bool full_disk;
    };
    for (Case c : {Case{"full disk", true}, Case{"temporary not creatable", false}}) {
        write_test_file(config_path(), old);
        // A folder of the temporary file's name, with something inside it, stands in the way in
        // both places where it could be created.
        if (!c.full_disk)
            for (const std::string& folder : {folders.user, folders.data})
                std::filesystem::create_directories(folder + "config.new/x");
        begin_log_capture();
        testing::internal::CaptureStderr();
        if (c.full_disk)
            // Room for the log, not for the whole configuration.
            with_file_size_limit(1024, [] { EXPECT_EQ(write_config(), 0); });
        else
            EXPECT_EQ(write_config(), 0);
        std::string errors = testing::internal::GetCapturedStderr();
        std::string log = without_log_header(captured_log());
        end_log_capture();
        // The window is gone at shutdown and the log may sit in the same folder: the player
        // reads why on standard error.
        EXPECT_EQ(errors,
            std::string("Settings not saved: config: ") +
                (c.full_disk ? "File too large" : "config.new is in the way") + " (in " +
                folders.user + ")\n")
            << c.what;
        // The old text must be untouched, so the new one may not be written straight into this
        // file.
        EXPECT_EQ(read_test_file(config_path()), old) << c.what;
        EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 1) << c.what << ": [" << log << "]";
        EXPECT_NE(log.find("config"), std::string::npos) << log;
        for (const std::string& folder : {folders.user, folders.data})
            std::filesystem::remove_all(folder + "config.new");
        // Neither failure may leave a temporary file behind; the set holds every name in the
        // folder.
        EXPECT_EQ(names_in(folders.user), std::set<std::string>{"config"}) << c.what;
    }
    // A good save replaces the file whole.
    std::string text = written();
    EXPECT_EQ(text.rfind("xres=640\n", 0), 0u);
    EXPECT_EQ(names_in(folders.user), std::set<std::string>{"config"});
}

TEST_F(config_test, without_a_file_every_setting_keeps_its_default)
{
    // No file was written in this test, so a missing configuration has to be an ordinary start
    // that changes no setting.
    read_config();
    EXPECT_EQ(laps_slider.value, 5);
    EXPECT_STREQ(throttle_binding.key_name, "x");
    EXPECT_EQ(gate_choices[19].current, 1);
    EXPECT_STREQ(server_name_field.buffer, "localhost");
}

} // namespace

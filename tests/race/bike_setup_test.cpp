// The bike setup: the Stability blend, setup files read and written, the Bike choice and its
// graphics, hostile setup files, and apply_bike_setup on a real rider.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>

#include "bike/bike_info.h"
#include "bike/rider_accessors.h"
#include "bike/rider_state.h"
#include "race/bike_setup.h"
#include "race/net_client.h"
#include "race/setting_values.h"
#include "race/settings.h"
#include "resources/console.h"
#include "resources/file_index.h"
#include "resources/game_clock.h"
#include "support/data_folders_fixture.h"
#include "support/hostile_bytes.h"
#include "support/physics_fixture.h"
#include "support/texture_fixture.h"

namespace {

// Copies the selected entry into a string, so that comparisons are of text and not of pointers.
// The index is used unchecked, so current must lie inside the list.
std::string current_name(const choice_widget& choice) { return choice.names[choice.current]; }

TEST(bike_setup_test, stability_blends_the_two_table_levels_around_its_value)
{
    struct Case {
        int stability;
        int level;
        double roll_damping, restricted_lock, direct_steering, slow_damping_factor;
    };
    // The range 0 to 100 is spread over levels 0 to 5, so 50 gives 50 / 20 = 2.5: level 2 is
    // returned and the sliders lie halfway to level 3. At 99 the roll damping is 75 + 0.95 * 5 =
    // 79.75. The top value still returns 4, with level 5 as the upper end of the blend.
    const Case cases[] = {
        {0, 0, 40, 45, 1, 1},
        {50, 2, 65, 7.5, 1, 1.75},  // the mean of levels 2 and 3
        {99, 4, 79.75, 5, 0.05, 2}, // level 4.95
        {100, 4, 80, 5, 0, 2},      // level 5
        {-30, 0, 40, 45, 1, 1},     // clamped to the table
        {1000, 4, 80, 5, 0, 2},
    };
    for (const Case& c : cases) {
        // The call returns the level and sets the sliders as a side effect, so the checks below
        // read what this line left.
        EXPECT_EQ(apply_stability_level(c.stability), c.level) << c.stability;
        EXPECT_NEAR(roll_damping_slider.value, c.roll_damping, 1e-4) << c.stability;
        EXPECT_NEAR(restricted_lock_slider.value, c.restricted_lock, 1e-4) << c.stability;
        EXPECT_NEAR(direct_steering_slider.value, c.direct_steering, 1e-6) << c.stability;
        EXPECT_NEAR(slow_damping_factor_slider.value, c.slow_damping_factor, 1e-6) << c.stability;
        EXPECT_EQ(leveling_slider.value, 20);
    }
}

TEST(bike_setup_test, a_stability_line_overwrites_what_it_drives_only_when_it_comes_first)
{
    test_folders folders = use_test_folders();
    // The stability line is last here, so its level replaces the 70 with 20. In the second file
    // the 70 is read later and stays.
    write_test_file(folders.user + "setups/before", "leveling=70\nstability=0\n");
    write_test_file(folders.user + "setups/after", "stability=0\nleveling=70\n");
    ASSERT_EQ(read_setup_file("before"), 1);
    EXPECT_EQ(leveling_slider.value, 20);
    EXPECT_EQ(roll_damping_slider.value, 40);
    ASSERT_EQ(read_setup_file("after"), 1);
    EXPECT_EQ(leveling_slider.value, 70);
    EXPECT_EQ(stability_slider.value, 0);
    EXPECT_EQ(read_setup_file("missing"), 0);
}

TEST(bike_setup_test, an_unreadable_stability_value_still_sets_its_level_again)
{
    // The Stability value stays, but what it drives goes back to its level, as after a
    // readable line.
    for (const char* value : {"x", "", "nan"}) {
        // The roll damping is first moved off the 40 that level 0 gives, since otherwise a line
        // that did nothing would pass too.
        ASSERT_EQ(read_setup_key("stability", "0"), 1);
        ASSERT_EQ(read_setup_key("roll_damping", "90"), 1);
        // The key is known, so the result is 1 even though the value is not a usable number.
        ASSERT_EQ(read_setup_key("stability", value), 1);
        EXPECT_EQ(stability_slider.value, 0) << value;
        EXPECT_EQ(roll_damping_slider.value, 40) << value;
    }
}

TEST(bike_setup_test, every_bike_entry_is_a_stock_model)
{
    // The loop below indexes the names up to bike_model_count, so a differing count must stop the
    // test here.
    ASSERT_EQ(bike_choice.count, bike_model_count);
    EXPECT_EQ(current_name(bike_choice), "450sxf(2013)");
    for (int i = 0; i < bike_model_count; i++)
        EXPECT_NE(find_bike_info(bike_choice.names[i]), nullptr) << bike_choice.names[i];
}

TEST(bike_setup_test, an_old_model_name_selects_its_current_model_and_lists_its_graphics)
{
    test_folders folders = use_test_folders();
    // Green and blue count for the kx250f, the blue one through its .scram name. The _norm file is
    // no variant of its own, and the last two carry the prefixes of other models. With the default
    // entry that makes 3.
    for (const char* name : {"kx250f-green.png", "kx250f-blue.png.scram", "kx250f-green_norm.png",
             "kx250fv2013-red.png", "kx450f-black.png"})
        write_test_file(folders.data + name, "x");
    ASSERT_EQ(read_setup_key("bike", "kx250f"), 1);
    EXPECT_EQ(current_name(bike_choice), "kx250f(2008)");
    ASSERT_EQ(bike_texture_choice.count, 3);
    EXPECT_EQ(current_name(bike_texture_choice), "default");
    // The default entry has no file behind it, which is reported as null and not as an empty name.
    EXPECT_EQ(chosen_texture_file(&bike_texture_choice), nullptr);

    // A texture line before the bike line is lost; after it, it selects its variant.
    read_setup_key("bike_texture", "green");
    EXPECT_EQ(current_name(bike_texture_choice), "green");
    EXPECT_STREQ(chosen_texture_file(&bike_texture_choice), "@kx250f-green.png");
    // Selecting the same model again, now by its current name, also rebuilds the list, so the
    // green chosen before is dropped.
    read_setup_key("bike", "kx250f(2008)");
    EXPECT_EQ(current_name(bike_texture_choice), "default");
    read_setup_key("bike_texture", "blue");
    EXPECT_STREQ(chosen_texture_file(&bike_texture_choice), "@kx250f-blue.png");

    // An unknown model keeps the bike and starts its graphics over.
    read_setup_key("bike", "kx999");
    EXPECT_EQ(current_name(bike_choice), "kx250f(2008)");
    EXPECT_EQ(current_name(bike_texture_choice), "default");
    // The Bike Graphics of one model, the other three from their prefixes.
    read_setup_key("bike", "kx450f(2013)");
    // Default and black make two for the bike. No rider file was written, so the rider list holds
    // its default alone.
    list_graphics_variants();
    EXPECT_EQ(bike_texture_choice.count, 2);
    EXPECT_EQ(rider_texture_choice.count, 1);
    // xres is a key of the configuration and not of a setup, so the setup reader turns it down
    // with 0.
    EXPECT_EQ(read_setup_key("xres", "320"), 0);
}

// Every setup record, moved away from its start value.
void change_every_setup_setting()
{
    // The table ends at an entry whose key is null. The record pointer has no type of its own, so
    // the kind must decide the cast.
    for (const setting_key* key = setup_keys; key->key; key++) {
        switch (key->kind) {
        case setting_choice: {
            auto* choice = static_cast<choice_widget*>(key->record);
            // Mirrors the index in the list: with two entries 0 becomes 1, with four entries 1
            // becomes 2. The result is in range whenever the old index was.
            choice->current = choice->count - 1 - choice->current;
            break;
        }
        case setting_slider: {
            auto* slider = static_cast<slider_widget*>(key->record);
            // Goes one step inside the top of the range, or one step inside the bottom for a
            // slider standing at its top. The value stays legal, so clamping on reading does not
            // alter it.
            slider->value = slider->value == slider->max ? slider->min + slider->step
                                                         : slider->max - slider->step;
            break;
        }
        case setting_text:
            set_text_field(static_cast<text_field_widget*>(key->record), "77");
            break;
        default:
            break;
        }
    }
}

TEST(bike_setup_test, a_written_setup_reads_back_into_the_same_settings)
{
    test_folders folders = use_test_folders();
    // The files must exist before the lists are built, or white and red could not be selected
    // below.
    write_test_file(folders.data + "yz125-white.png", "x");
    write_test_file(folders.data + "rider_body-red.png", "x");
    list_graphics_variants();
    change_every_setup_setting();
    // Replaces the 77 that every text field was just given; the blank in the name must survive the
    // file as well.
    set_text_field(&rider_name_field, "Mo Shaw");
    // The bike before its graphics: a chosen variant survives the bike line.
    read_setup_key("bike", "rs50yz");
    read_setup_key("bike_texture", "white");
    read_setup_key("rider_texture", "red");
    std::string failure;
    ASSERT_EQ(write_setup_file("mine", &failure), 1);
    std::string written = read_test_file(folders.user + "setups/mine");

    change_every_setup_setting();
    // Another model starts the graphics over, so both the model and its white variant have to come
    // back from the file.
    read_setup_key("bike", "cr125");
    ASSERT_EQ(read_setup_file("mine"), 1);
    ASSERT_EQ(write_setup_file("again", &failure), 1);
    // Comparing the two files covers every line written. A stability line read after the sliders
    // it drives would replace them with its level, so equal texts also depend on the order of the
    // lines.
    EXPECT_EQ(read_test_file(folders.user + "setups/again"), written);
    EXPECT_EQ(current_name(bike_choice), "rs50yz");
    EXPECT_EQ(current_name(bike_texture_choice), "white");
    EXPECT_STREQ(rider_name_field.buffer, "Mo Shaw");
    // Written in table order, sliders with six decimals.
    EXPECT_EQ(written.rfind("bike=rs50yz\nname=Mo Shaw\nnumber=77\n", 0), 0u) << written;
    EXPECT_NE(written.find("\nrider_mass_distribution=0.490000\n"), std::string::npos);
}

TEST(bike_setup_test, hostile_setup_files_leave_every_setting_in_its_range)
{
    test_folders folders = use_test_folders();
    std::string valid = "bike=kx250f\nstability=50\nleveling=20\nroll_limit_angle=90\n"
                        "name=Ann\nnumber=12\narcade=No\nmax_dab_speed=30\n"
                        "rear_sprocket_adjustment=-1\nrider_mass_distribution=0.4\n";
    valid += "restricted_lock=" + std::string(2000, '9') + "\nnumber=" + std::string(5000, '1') +
        "\nname=x\0y\n";
    auto variants = hostile_variants(valid, 18, 300, true);
    // Clamping alone would not stop a NaN, which is neither below the minimum nor above the
    // maximum.
    variants.push_back(
        "stability=nan\nleveling=inf\nroll_damping=1e999\nfork_preload_adjustment=-nan\n");
    for (size_t v = 0; v < variants.size(); v++) {
        write_test_file(folders.user + "setups/bad", variants[v]);
        read_setup_file("bad");
        // Nothing is reset between variants, so each file is read on top of what the one before it
        // left.
        for (const setting_key* key = setup_keys; key->key; key++) {
            if (key->kind == setting_slider) {
                auto* s = static_cast<const slider_widget*>(key->record);
                // The start values are doubles, what is read is clamped in single precision.
                double slack = (s->max - s->min) * 1e-6;
                // Put as a condition that must be true, because comparisons with a NaN are false
                // and so fail it.
                ASSERT_TRUE(s->value >= s->min - slack && s->value <= s->max + slack)
                    << key->key << " " << s->value << " in variant " << v;
            } else if (key->kind == setting_choice) {
                auto* c = static_cast<const choice_widget*>(key->record);
                ASSERT_TRUE(c->current >= 0 && c->current < c->count) << key->key;
            } else if (key->kind == setting_text) {
                auto* f = static_cast<const text_field_widget*>(key->record);
                ASSERT_LE(strlen(f->buffer), size_t(f->capacity)) << key->key;
            }
        }
    }
    // Good lines count; a bad value and an over-long line leave their settings.
    write_test_file(folders.user + "setups/mixed",
        "stability=100\nleveling=30\nleveling=nan\nroll_damping=" + std::string(1100, '1') +
            "\nroll_limit_factor=12\n");
    read_setup_file("mixed");
    // The nan line leaves the 30 of the line before it and does not bring back the 20 that
    // Stability set.
    EXPECT_EQ(leveling_slider.value, 30);
    // The 80 comes from stability=100. The overlong line changes nothing, and the line after it is
    // still read.
    EXPECT_EQ(roll_damping_slider.value, 80);
    EXPECT_EQ(roll_limit_factor_slider.value, 12);
}

class apply_setup_test : public physics_test {
  protected:
    rider_state* rider = nullptr;
    void SetUp() override
    {
        // The base fixture is set up before the rider is created and torn down after the rider is
        // freed, so the rider's whole life lies inside it.
        physics_test::SetUp();
        rider = create_rider_state("450sxf(2013)", 0, "1", nullptr, nullptr, nullptr, nullptr);
        game_clock = 100;
        // With the clock at 100 this puts the last refusal 120 s back, so the first refusal in a
        // test is a silent one.
        setup_refusal_time = -20;
    }
    void TearDown() override
    {
        free_rider_state(rider);
        // net_client is global, so a ban set by one test would otherwise reach the next.
        net_client.no_arcade = 0;
        physics_test::TearDown();
    }
};

TEST_F(apply_setup_test, values_reach_the_setters_converted_in_single_precision)
{
    const bike_info& bike = rider->bike;
    struct Case {
        double damping;
        float factor;
    };
    // The damping sliders scale the bike's own default: 0 halves it, 50 keeps it and 100 doubles
    // it.
    for (Case c : {Case{0, 0.5f}, Case{50, 1}, Case{100, 2}}) {
        fork_compression_slider.value = c.damping;
        shock_rebound_slider.value = c.damping;
        ASSERT_EQ(apply_bike_setup(rider), 1);
        EXPECT_EQ(rider->fork_compression_damping, c.factor * bike.fork_compression_default);
        EXPECT_EQ(rider->shock_rebound_damping, c.factor * bike.shock_rebound_default);
    }
    rider_yspring_slider.value = 50;
    rider_zdamping_slider.value = 30;
    max_dab_speed_slider.value = 15;
    roll_limit_angle_slider.value = 35;
    restricted_lock_slider.value = 45;
    brake_torque_slider.value = 120;
    stop_wheelies_choice.current = 1; // Yes
    ASSERT_EQ(apply_bike_setup(rider), 1);
    EXPECT_EQ(rider->rider_yspring, 0.5f);
    EXPECT_EQ(rider->rider_zdamping, 0.3f);
    // 15 becomes 22, the ratio of miles per hour to feet per second.
    EXPECT_EQ(rider->max_dab_speed, 22.0f);
    // The product is formed in double and rounded to float once; rounding the factor first could
    // differ in the last bit and fail the exact comparison.
    EXPECT_EQ(rider->roll_limit_angle, float(35 * 0.017453292519943295));
    EXPECT_EQ(rider->restricted_lock, float(45 * 0.017453292519943295));
    EXPECT_EQ(rider->brake_torque, 120.0f);
    EXPECT_EQ(rider->options & (option_stop_wheelies | option_stop_front_wheelies),
        option_stop_wheelies | option_stop_front_wheelies);
    // The flag set by Yes must now be cleared, so applying has to rewrite both bits and not merely
    // add to them.
    stop_wheelies_choice.current = 2; // Front Only
    apply_bike_setup(rider);
    EXPECT_EQ(rider->options & (option_stop_wheelies | option_stop_front_wheelies),
        option_stop_front_wheelies);
}

TEST_F(apply_setup_test, the_server_ban_on_arcade_physics_wins_over_the_setting)
{
    arcade_choice.current = choice_yes;
    apply_bike_setup(rider);
    EXPECT_TRUE(rider->options2 & option2_arcade_physics);
    net_client.no_arcade = 1;
    apply_bike_setup(rider);
    EXPECT_FALSE(rider->options2 & option2_arcade_physics);
    // The ban acts on the rider's options alone and leaves the player's choice as it was.
    EXPECT_EQ(arcade_choice.current, choice_yes);
}

TEST_F(apply_setup_test, a_rolling_bike_refuses_and_a_second_refusal_within_10_s_says_so)
{
    const char* message = "Settings not applied.  Mechanic can't keep up error.";
    clear_console_ring();
    leveling_slider.value = 33;
    // 0.125 is exact in binary, so this tests the limit itself without rounding.
    dBodySetLinearVel(rider_frame_body(rider), 0.125, 0, 0);
    EXPECT_EQ(apply_bike_setup(rider), 1); // at most 0.125 ft/s counts as standing
    EXPECT_EQ(rider->leveling, 33.0f);

    leveling_slider.value = 44;
    dBodySetLinearVel(rider_frame_body(rider), 0, 0, 0.2);
    EXPECT_EQ(apply_bike_setup(rider), 0);
    EXPECT_EQ(last_console_line(), "");
    // 9 s after the refusal at 100, which was silent but still recorded its time.
    game_clock = 109;
    EXPECT_EQ(apply_bike_setup(rider), 0);
    EXPECT_EQ(last_console_line(), message);
    // The 44 was refused, so the rider keeps the 33 applied while standing.
    EXPECT_EQ(rider->leveling, 33.0f);
    // More than 10 s after the last refusal it is silent again.
    clear_console_ring();
    // 10.5 s after the refusal at 109.
    game_clock = 119.5;
    EXPECT_EQ(apply_bike_setup(rider), 0);
    EXPECT_EQ(last_console_line(), "");
}

} // namespace

// The widget kit's hit tests and key operations: strict rectangles, choices, sliders and text
// fields stepped, placed and edited, and the setters the configuration uses.
#include <gtest/gtest.h>

#include <cstring>
#include <initializer_list>
#include <string>

#include "race/settings.h"
#include "race/widget_keys.h"
#include "support/saved_value.h"

namespace {

// These codes all lie above 126, so a text field cannot take one of them for a typed character.
constexpr int up = 4096 + 72, down = 4096 + 80, left = 4096 + 75, right = 4096 + 77;
constexpr int enter = 4096 + 28, keypad_enter = 4096 + 256 + 28, click = 8192;

// The members are built from the globals before SetUp writes over them, so they start from the
// values held before the test. SetUp then binds the menu actions to the codes above, and the tests
// do not depend on any configured keys.
struct widget_keys_test : testing::Test {
    saved_value<decltype(menu_keys)> keys{menu_keys};
    saved_value<int> saved_pointer_x{pointer_x};
    saved_value<int> saved_pointer_y{pointer_y};
    void SetUp() override
    {
        menu_keys[menu_up] = up;
        menu_keys[menu_down] = down;
        menu_keys[menu_left] = left;
        menu_keys[menu_right] = right;
        menu_keys[menu_enter] = enter;
        menu_keys[menu_keypad_enter] = keypad_enter;
        menu_keys[menu_cursor_left] = click;
    }
    void point(int x, int y)
    {
        pointer_x = x;
        pointer_y = y;
    }
};

TEST_F(widget_keys_test, hit_tests_are_strict_and_undrawn_rows_never_hit)
{
    // The members run left, top, right, bottom. With x from 10 to 30 and y from 20 to 40, (11, 21)
    // and (29, 39) are the outermost corners that still hit, while a pointer on an edge, such as
    // (10, 30), misses.
    widget_rect row = {10, 20, 30, 40}, undrawn;
    struct Case {
        int x, y;
        bool inside;
    };
    const Case cases[] = {{11, 21, true}, {29, 39, true}, {10, 30, false}, {30, 30, false},
        {20, 20, false}, {20, 40, false}, {9, 30, false}, {20, 41, false}};
    for (const Case& c : cases) {
        point(c.x, c.y);
        EXPECT_EQ(mouse_in_widget(&row), c.inside) << c.x << "," << c.y;
    }
    for (int x : {-2, -1, 0})
        for (int y : {-2, -1, 0}) {
            point(x, y);
            EXPECT_EQ(mouse_in_widget(&undrawn), 0);
        }
    widget_rect overlapping = {0, 0, 100, 100};
    // The null pointer ends the list, and the result is an index into it that counts undrawn rows
    // too. At (15, 25) both row and overlapping match and the earlier one wins, giving 1; (100,
    // 50) is on the edge of overlapping, giving -1.
    widget_rect* list[] = {&undrawn, &row, &overlapping, nullptr};
    point(15, 25);
    EXPECT_EQ(find_widget_under_mouse(list), 1);
    point(50, 50);
    EXPECT_EQ(find_widget_under_mouse(list), 2);
    point(100, 50);
    EXPECT_EQ(find_widget_under_mouse(list), -1);
    widget_rect* empty[] = {nullptr};
    EXPECT_EQ(find_widget_under_mouse(empty), -1);
    // A cleared row behaves like an undrawn one though it is still in the list, so the same point
    // now falls through to overlapping at index 2.
    clear_widget_rect(&row);
    point(15, 25);
    EXPECT_EQ(find_widget_under_mouse(list), 2);
}

TEST_F(widget_keys_test, buttons_and_choices_take_their_keys_and_choices_wrap_both_ways)
{
    button_widget button = {"Go", {10, 10, 50, 30}};
    point(20, 20);
    for (int code : std::initializer_list<int>{enter, keypad_enter, ' ', click})
        EXPECT_EQ(button_key_pressed(&button, code), 1) << code;
    // The pointer is still over the button, so these are refused for their code and not for their
    // place. 16 is the code that drags a slider further down.
    for (int code : std::initializer_list<int>{right, left, 'x', 16})
        EXPECT_EQ(button_key_pressed(&button, code), 0) << code;
    point(60, 20);
    EXPECT_EQ(button_key_pressed(&button, click), 0);

    const char* names[] = {"a", "b", "c"};
    // The pointer stays at x 60, right of the row, to show that the keys work without it. From the
    // last of three choices, right wraps 2 to 0 and left wraps 0 back to 2.
    choice_widget choice = {"Pick", names, 3, 2, {10, 10, 50, 30}};
    EXPECT_EQ(choice_key_pressed(&choice, right), 1);
    EXPECT_EQ(choice.current, 0);
    EXPECT_EQ(choice_key_pressed(&choice, left), 1);
    EXPECT_EQ(choice.current, 2);
    for (int code : std::initializer_list<int>{enter, keypad_enter, ' '})
        choice_key_pressed(&choice, code);
    EXPECT_EQ(choice.current, 2);
    EXPECT_EQ(choice_key_pressed(&choice, click), 0); // outside the row
    EXPECT_EQ(choice_key_pressed(&choice, up), 0);
    point(20, 20);
    // Inside the row a click steps forward as the right key does, here from 2 round to 0.
    EXPECT_EQ(choice_key_pressed(&choice, click), 1);
    EXPECT_EQ(choice.current, 0);

    // A lone choice wraps onto itself, so nothing changes and the result is 0. With no choices
    // there is no index to wrap to, and current must stay 0 instead of going to -1.
    choice_widget one = {"One", names, 1, 0, {}};
    EXPECT_EQ(choice_key_pressed(&one, right), 0);
    EXPECT_EQ(choice_key_pressed(&one, left), 0);
    EXPECT_EQ(one.current, 0);
    choice_widget none = {"None", nullptr, 0, 0, {}};
    EXPECT_EQ(choice_key_pressed(&none, left), 0);
    EXPECT_EQ(none.current, 0);
}

TEST_F(widget_keys_test, slider_steps_stay_in_range_in_single_precision)
{
    // The numbers are value, step, minimum and maximum. The slider starts at its maximum, so right
    // changes nothing and returns 0.
    slider_widget eighths = make_slider("Direct Steering", 1, 0.125, 0, 1);
    EXPECT_EQ(slider_key_pressed(&eighths, right), 0);
    EXPECT_EQ(eighths.value, 1);
    EXPECT_EQ(slider_key_pressed(&eighths, left), 1);
    EXPECT_EQ(eighths.value, 0.875);
    slider_widget share = make_slider("Rider Mass Distribution", 0.33, 0.01, 0.33, 0.5);
    slider_key_pressed(&share, right);
    // The stepped value is rounded to float before it is kept as a double, so comparing with plain
    // 0.34 would fail. The second step left below is held at the minimum, which comes out rounded
    // in the same way.
    EXPECT_EQ(share.value, double(0.34f));
    slider_key_pressed(&share, left);
    slider_key_pressed(&share, left);
    EXPECT_EQ(share.value, double(0.33f));
    EXPECT_EQ(slider_key_pressed(&share, 'x'), 0);

    // Values from the configuration: clamped, and only finite numbers.
    slider_widget laps = make_slider("Laps", 5, 1, 0, 50);
    EXPECT_EQ(set_slider_from_string(&laps, "80"), 1);
    EXPECT_EQ(laps.value, 50);
    // Out of range is not the same as unusable: "80" was accepted and clamped to 50, but "-1e999"
    // overflows to minus infinity and is refused, where clamping would have given 0.
    for (const char* bad : {"abc", "", "nan", "inf", "-1e999"}) {
        EXPECT_EQ(set_slider_from_string(&laps, bad), 0) << bad;
        EXPECT_EQ(laps.value, 50);
    }
}

TEST_F(widget_keys_test, the_pointer_places_a_slider_on_its_step_grid_near_the_track)
{
    struct Case {
        int x;
        int code;
        double value; // -1: unchanged
    };
    // The track runs from 100 to 300 for values 0 to 10, so a step is 20 pixels: 213 stands for
    // 5.65 and snaps to 6. Each case starts from 3, hence 2 after the left key even with the
    // pointer over 5.
    const Case cases[] = {
        {200, click, 5},                // the middle of the track
        {213, 16, 6},                   // dragging snaps to the nearest step
        {85, click, 0},                 // up to 15 pixels left of the track: min
        {84, click, -1},                // further left, on the label part: nothing
        {315, click, 10},               // up to 15 pixels right: max
        {200, 'x', -1}, {200, left, 2}, // the keys act wherever the pointer is
    };
    for (const Case& c : cases) {
        slider_widget s = make_slider("Volume", 3, 1, 0, 10);
        s.rect = {40, 0, 330, 20};
        s.track_x0 = 100;
        s.track_x1 = 300;
        point(c.x, 10);
        slider_key_pressed(&s, c.code);
        EXPECT_EQ(s.value, c.value < 0 ? 3 : c.value) << c.x << " " << c.code;
    }
    // Outside the row nothing is placed; a track of no width leaves the value.
    slider_widget s = make_slider("Volume", 3, 1, 0, 10);
    s.rect = {40, 0, 330, 20};
    s.track_x0 = 100;
    s.track_x1 = 300;
    point(200, 25);
    EXPECT_EQ(slider_key_pressed(&s, click), 0);
    // Both ends now meet under the pointer, which is inside the row, so only the missing width can
    // refuse the click. Dividing by that width would give no usable value.
    s.track_x1 = 100;
    point(100, 10);
    EXPECT_EQ(slider_key_pressed(&s, click), 0);
    EXPECT_EQ(s.value, 3);
}

TEST_F(widget_keys_test, text_fields_edit_within_their_capacity)
{
    struct Case {
        const char* text;
        int insert, cursor, code;
        const char* result;
        int result_cursor;
    };
    const Case cases[] = {
        {"abcde", 1, 5, 'x', "abcde", 5}, // full, cursor at the end: nothing more
        {"abcde", 1, 2, 'x', "abxcd", 3}, // inserting drops the last character
        {"abc", 1, 0, 'x', "xabc", 1},
        {"abc", 0, 1, 'x', "axc", 2},  // overwrite
        {"abc", 0, 3, 'x', "abcx", 4}, // overwrite at the end appends
        {"abcde", 0, 4, 'x', "abcdx", 5},
        {"abc", 1, 0, 8, "abc", 0}, // Backspace at 0
        {"abc", 1, 2, 8, "ac", 1},
        {"abc", 1, 3, 127, "abc", 3},     // Delete at the end
        {"abcde", 1, 5, 127, "abcde", 5}, // ... of a full field
        {"ab", 1, 9, 127, "ab", 9},       // ... past it
        {"abc", 1, 1, 127, "ac", 1},
        {"abc", 1, 0, left, "abc", 0},
        {"abc", 1, 3, right, "abc", 3},
        {"abc", 1, 1, right, "abc", 2},
        {"ab", 1, 9, left, "ab", 1}, // a cursor past a shortened text
        {"abc", 1, 1, 9, "abc", 1},  // tab, and codes outside 32..126
        {"abc", 1, 1, 200, "abc", 1},
        {"abc", 1, 1, 5000, "abc", 1},
        {"abc", 1, 1, ' ', "a bc", 2},
        {"abc", 1, 1, '~', "a~bc", 2},
    };
    for (const Case& c : cases) {
        // Five characters and the closing zero. The 'z' filling makes any byte that is not cleared
        // behind the text show up in the loop below.
        char buffer[6];
        memset(buffer, 'z', sizeof buffer);
        // The field takes cursor before insert, the reverse of their order in Case. Setting the
        // text leaves the cursor alone, so a case can start with it at 9 in "ab"; left then brings
        // it to 1, one before the end.
        text_field_widget field = {"Name", 5, buffer, c.cursor, c.insert, {}};
        set_text_field(&field, c.text);
        text_field_key_pressed(&field, c.code);
        EXPECT_STREQ(buffer, c.result) << c.text << " " << c.code << " at " << c.cursor;
        EXPECT_EQ(field.cursor, c.result_cursor) << c.text << " " << c.code << " at " << c.cursor;
        for (size_t i = strlen(buffer); i < sizeof buffer; i++)
            ASSERT_EQ(buffer[i], 0) << c.text << " " << c.code;
    }
    char buffer[6];
    text_field_widget field = {"Name", 5, buffer, 2, 1, {}};
    set_text_field(&field, "abcdefgh");
    EXPECT_STREQ(buffer, "abcde");
    EXPECT_EQ(field.cursor, 2);
}

TEST_F(widget_keys_test, choices_are_set_by_exact_names)
{
    // Starting from yes makes a wrongly accepted "no" or "No " visible: case and trailing spaces
    // count, and a refused name leaves the current choice.
    choice_widget choice = yes_no_choice("Arcade Physics", choice_yes);
    EXPECT_EQ(set_choice_by_name(&choice, "no"), 0);
    EXPECT_EQ(set_choice_by_name(&choice, "No "), 0);
    EXPECT_EQ(choice.current, choice_yes);
    EXPECT_EQ(set_choice_by_name(&choice, "No"), 1);
    EXPECT_EQ(choice.current, choice_no);
}

} // namespace

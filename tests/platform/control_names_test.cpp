// Names of control codes both ways, aliases and interning, with the keyboard map of SDL's dummy
// video driver.
#include "platform/display.h"
#include "platform/input_events.h"

#include "support/log_capture.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace {

// Checks the translation between control names and numeric codes in both directions, on a display
// opened with SDL's dummy driver so that no real window or keyboard is needed. Key codes are 4096
// plus a key number from 0 to 511, the mouse buttons are 8192 to 8194, and closing the window has
// a code of its own. Lookups go through code_of, which also follows an alias. Aliases and interned
// texts outlive a single test, while the display is opened and closed around each one. The last
// two tests need no display.
struct control_names_test : testing::Test {
    zepl_display* display = nullptr;
    void SetUp() override
    {
        // Must come before the display is opened, because SDL picks its video driver when video
        // starts.
        setenv("SDL_VIDEODRIVER", "dummy", 1);
        display = open_display("Tarnel names", 320, 240, 24);
        ASSERT_NE(display, nullptr);
    }
    void TearDown() override { close_display(display); }

    // Returns 0 for a name that is not found, which no expected code uses. A lookup that reported
    // success without writing a code would give -1 and fail too.
    int code_of(const char* name)
    {
        int code = -1;
        return control_code_by_name(display, &code, name) ? code : 0;
    }
};

TEST_F(control_names_test, names_give_codes)
{
    struct Case {
        const char* name;
        int code;
    };
    // Case is ignored and an underscore matches a space, but two spaces do not match one. A
    // hexadecimal name gives the key number itself: 0x1c is 28, so the code is 4124. The range
    // ends at 0x1ff; 0x200, a missing digit, a sign and a number too large are all refused.
    const Case cases[] = {
        {"keypad enter", 4096 + 284},
        {"KEYPAD_ENTER", 4096 + 284},
        {"Keypad Enter", 4096 + 284},
        {"0x1c", 4096 + 28},
        {"0x1ff", 4096 + 511},
        {"0x200", 0},
        {"0x", 0},
        {"0x-1", 0},
        {"0xffffffffffffffffff", 0},
        {"", 0},
        {"no such key", 0},
        {"Mouse Left", 8192},
        {"mouse_left", 8192},
        {"Mouse  Left", 0},
        {"cursor-left", 8192},
        {"cursor-middle", 8193},
        {"cursor-right", 8194},
        {"Close", 57005},
        {"close", 57005},
        {"Esc", 4096 + 1},
        {"Space", 4096 + 57},
        {" ", 4096 + 57},
        {"num lock", 4096 + 325},
        {"Keypad .", 4096 + 83},
        {"Keypad /", 4096 + 309},
        {"Left Shift", 4096 + 42},
        {"Page Down", 4096 + 337},
        {"F11", 4096 + 87},
    };
    for (const Case& c : cases)
        EXPECT_EQ(code_of(c.name), c.code) << "'" << c.name << "'";
}

TEST_F(control_names_test, every_default_binding_and_menu_key_resolves)
{
    struct Case {
        const char* name;
        int code;
    };
    // Related keys must stay apart: enter is 28 and keypad enter is 28 + 256 = 284.
    const Case cases[] = {
        {"x", 4096 + 45},
        {"c", 4096 + 46},
        {"v", 4096 + 47},
        {"left", 4096 + 331},
        {"right", 4096 + 333},
        {"z", 4096 + 44},
        {"up", 4096 + 328},
        {"down", 4096 + 336},
        {"right ctrl", 4096 + 285},
        {"b", 4096 + 48},
        {"n", 4096 + 49},
        {"m", 4096 + 50},
        {"pause", 4096 + 69},
        {".", 4096 + 52},
        {"\\", 4096 + 43},
        {"/", 4096 + 53},
        {"[", 4096 + 26},
        {"]", 4096 + 27},
        {"t", 4096 + 20},
        {"s", 4096 + 31},
        {"enter", 4096 + 28},
        {"keypad enter", 4096 + 284},
        {"esc", 4096 + 1},
        {"cursor-left", 8192},
        {"cursor-right", 8194},
        {"page up", 4096 + 329},
        {"page down", 4096 + 337},
    };
    for (const Case& c : cases)
        EXPECT_EQ(code_of(c.name), c.code) << "'" << c.name << "'";
}

TEST_F(control_names_test, every_key_code_has_a_name_that_reads_back)
{
    // Reading each name back also proves the names unique: if two codes shared one, the lookup
    // could return only one of them and the other would fail.
    for (int code = 4096; code < 4096 + 512; code++) {
        const char* name = control_name_by_code(display, code);
        ASSERT_NE(name, nullptr) << code;
        EXPECT_NE(name[0], 0) << code;
        EXPECT_EQ(code_of(name), code) << "'" << name << "'";
    }
    // A key that has no name gets its number in hexadecimal, which the lookup accepts, so even
    // these read back.
    EXPECT_STREQ(control_name_by_code(display, 4096 + 0x1ff), "0x1ff");
    // The keyboard map names the keys it knows; the built-in English names fill in the rest.
    EXPECT_STREQ(control_name_by_code(display, 4096 + 57), "Space");
    // The name comes back in upper case, yet a binding written as "x" still finds it because case
    // is ignored.
    EXPECT_STREQ(control_name_by_code(display, 4096 + 45), "X");
}

TEST_F(control_names_test, special_codes_are_named_and_characters_are_not)
{
    EXPECT_STREQ(control_name_by_code(display, 8192), "Mouse Left");
    EXPECT_STREQ(control_name_by_code(display, 8193), "Mouse Middle");
    EXPECT_STREQ(control_name_by_code(display, 8194), "Mouse Right");
    EXPECT_STREQ(control_name_by_code(display, 57005), "Close");
    EXPECT_EQ(control_name_by_code(display, 97), nullptr);
    // One past the last of the three mouse buttons.
    EXPECT_EQ(control_name_by_code(display, 8195), nullptr);
    EXPECT_EQ(control_name_by_code(display, 5 << 16), nullptr);
}

TEST_F(control_names_test, the_first_alias_of_a_name_stays)
{
    // Aliases last for the run, so each run of this test in the process names its own.
    static int runs = 0;
    std::string name = "test-throttle-" + std::to_string(runs++);
    std::string second = name + "-second";
    begin_log_capture();
    EXPECT_EQ(add_alias(name.c_str(), "x"), 1);
    // The repeated name is refused with 0 and a log line, and the first target stays in force, as
    // the lookups below confirm.
    EXPECT_EQ(add_alias(name.c_str(), "c"), 0);
    EXPECT_NE(
        captured_log().find("Second alias for '" + name + "' ('c') ignored\n"), std::string::npos);
    end_log_capture();
    EXPECT_STREQ(lookup_alias(name.c_str()), "x");
    EXPECT_EQ(code_of(name.c_str()), 4096 + 45);
    const char* plain = "not aliased";
    // Compares pointers, not text: a name without an alias comes back as the very pointer passed
    // in.
    EXPECT_EQ(lookup_alias(plain), plain);
    // One level only.
    EXPECT_EQ(add_alias(second.c_str(), name.c_str()), 1);
    // The second alias leads to the first alias's name, which is not itself a control name, so the
    // lookup fails instead of going on to "x".
    EXPECT_EQ(code_of(second.c_str()), 0);
}

TEST(control_names, loose_comparison)
{
    EXPECT_EQ(compare_control_names("mouse_left", "Mouse Left"), 0);
    // A tab counts as a space too.
    EXPECT_EQ(compare_control_names("MOUSE\tLEFT", "mouse left"), 0);
    // Blanks are matched one for one, so a run of them is not folded into one.
    EXPECT_NE(compare_control_names("Mouse  Left", "Mouse Left"), 0);
    EXPECT_NE(compare_control_names("Mouse", "Mouse Left"), 0);
    EXPECT_NE(compare_control_names("Mouse Left", "Mouse"), 0);
    // The sign gives an order, as with strcmp.
    EXPECT_LT(compare_control_names("a", "b"), 0);
    EXPECT_EQ(compare_control_names("", ""), 0);
}

TEST(control_names, interned_texts_are_stored_once)
{
    // Two strings with equal text at different addresses, so equal results below can only come
    // from comparing the contents.
    std::string first = "interned text";
    std::string second = "interned text";
    const char* stored = intern_string(first.c_str());
    ASSERT_NE(stored, nullptr);
    EXPECT_STREQ(stored, "interned text");
    // The stored text is a copy, so it does not depend on the caller's string staying alive.
    EXPECT_NE(stored, first.c_str());
    EXPECT_EQ(intern_string(second.c_str()), stored);
    EXPECT_NE(intern_string("interned text 2"), stored);
    EXPECT_EQ(intern_string("interned text"), stored);
}

} // namespace

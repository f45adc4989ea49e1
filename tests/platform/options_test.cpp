/*
 * Pins how settings are looked up in a text of [name:value] entries held in options_text, and
 * where that text comes from when it is null. The fixture captures the log around each test,
 * because a value that cannot be read yields the caller's default together with a log line.
 * Clearing options_text afterwards keeps a pointer to one test's text from reaching the next.
 */
#include "platform/options.h"

#include "support/log_capture.h"

#include <climits>
#include <cstdlib>
#include <gtest/gtest.h>
#include <string>

namespace {

struct options_test : testing::Test {
    void SetUp() override { begin_log_capture(); }
    void TearDown() override
    {
        end_log_capture();
        options_text = nullptr;
    }
};

TEST_F(options_test, values_from_the_options_text)
{
    struct Case {
        const char* text;
        const char* name;
        bool integer;
        int default_value;
        int expected;
        bool unrecognised;
    };
    // Integers take a sign and leading digits, so +12abc gives 12, and clamp at the int limits;
    // with no digits the default stands and is logged. Names match whole and case-sensitively, the
    // first of two entries wins, and an absent name gives the default without a log line.
    const Case cases[] = {
        {"[waveout:no][sound-rate:44100]", "sound-rate", true, 22050, 44100, false},
        {"[waveout:no][sound-rate:44100]", "waveout", false, 1, 0, false},
        {"[sound-rate:abc]", "sound-rate", true, 22050, 22050, true},
        {"[sound-rate:]", "sound-rate", true, 22050, 22050, true},
        {"[sound-rate: -42]", "sound-rate", true, 0, -42, false},
        {"[sound-rate:+12abc]", "sound-rate", true, 0, 12, false},
        {"[sound-rate:99999999999999]", "sound-rate", true, 0, INT_MAX, false},
        {"[sound-rate:-99999999999999]", "sound-rate", true, 0, INT_MIN, false},
        {"[sound-rate:100][sound-rate:200]", "sound-rate", true, 0, 100, false},
        {"junk[sound-rate:8000]more", "sound-rate", true, 0, 8000, false},
        {"[dsnd:on]", "dsnd", false, 0, 1, false},
        {"[dsnd:yes]", "dsnd", false, 0, 1, false},
        {"[dsnd:off]", "dsnd", false, 1, 0, false},
        {"[dsnd:No]", "dsnd", false, 1, 1, true},
        {"[dsnd:yess]", "dsnd", false, 0, 0, true},
        {"[dsnd:on", "dsnd", false, 0, 0, true},
        {"[DSND:no]", "dsnd", false, 1, 1, false},
        {"[xdsnd:no]", "dsnd", false, 1, 1, false},
        {"[dsnd:no][dsnd:yes]", "dsnd", false, 1, 0, false},
        {"", "dsnd", false, 1, 1, false},
    };
    for (const Case& c : cases) {
        // Starts a fresh log for this case, as the check below would otherwise find an earlier
        // case's complaint.
        begin_log_capture();
        options_text = c.text;
        int value = c.integer ? get_option_int(c.name, c.default_value)
                              : get_option_bool(c.name, c.default_value);
        SCOPED_TRACE(c.text);
        EXPECT_EQ(value, c.expected);
        std::string expected_log =
            c.unrecognised ? "unrecognized setting for " + std::string(c.name) + "\n" : "";
        std::string log = captured_log();
        EXPECT_TRUE(log.ends_with(expected_log)) << log;
        EXPECT_EQ(log.find("unrecognized") != std::string::npos, c.unrecognised) << log;
    }
}

TEST_F(options_test, long_names_are_cut_to_sixty_characters)
{
    std::string name(70, 'n');
    // Only the first 60 of the 70 letters are in the text, so the lookup succeeds only if it cuts
    // the name too.
    std::string text = "[" + name.substr(0, 60) + ":5]";
    options_text = text.c_str();
    EXPECT_EQ(get_option_int(name.c_str(), 0), 5);
}

TEST_F(options_test, environment_is_read_once)
{
    options_text = nullptr;
    setenv("ZEPL_OPTIONS", "[sound-channels:8]", 1);
    EXPECT_EQ(get_option_int("sound-channels", 16), 8);
    // The first lookup stored the text, so this change goes unseen until options_text is null
    // again.
    setenv("ZEPL_OPTIONS", "[sound-channels:4]", 1);
    EXPECT_EQ(get_option_int("sound-channels", 16), 8);
    unsetenv("ZEPL_OPTIONS");
    options_text = nullptr;
    EXPECT_EQ(get_option_bool("threaded", 0), 0);
    EXPECT_STREQ(options_text, "");
}

} // namespace

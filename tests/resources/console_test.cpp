#include "resources/console.h"
#include "resources/game_clock.h"
#include "platform/log.h"

#include "support/log_capture.h"

#include <cstring>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

struct console_test : testing::Test {
    void SetUp() override
    {
        console_ring = {};
        message_lines = 5;
        game_clock = 0.0;
        begin_log_capture();
    }
    void TearDown() override
    {
        end_log_capture();
        console_ring = {};
        message_lines = 5;
        game_clock = 0.0;
    }
    // The log after its two opening lines.
    static std::string logged()
    {
        std::string text = captured_log();
        size_t start = text.find("ZEPL 0.31\n");
        return start == std::string::npos ? text : text.substr(start + 10);
    }
};

TEST_F(console_test, log_gets_one_line_end_and_a_colour_reset)
{
    struct Case {
        const char* text;
        const char* logged;
        const char* stored;
    };
    const Case cases[] = {
        {"plain", "plain\n", "plain"},
        {"ends\n", "ends\n", "ends\n"},
        {"", "\n", ""},
        {"\033[31mred", "\033[31mred\033[0m\n", "\033[31mred"},
        {"\033[31mred\n", "\033[31mred\n\033[0m", "\033[31mred\n"},
    };
    for (const Case& c : cases) {
        SetUp();
        console_print(c.text);
        EXPECT_EQ(logged(), c.logged) << c.text;
        EXPECT_STREQ(console_ring.lines[0], c.stored);
        EXPECT_EQ(console_ring.next_line, 1);
    }
}

// Mid-race the log keeps its lines in the buffer; a line the player was told is on disk at once,
// so a reason is there to read even while the game runs on, or if it is killed.
TEST_F(console_test, a_posted_line_is_on_disk_at_once_while_the_log_waits_to_flush)
{
    game_log.flush = 0;
    log_printf("routine line\n");
    EXPECT_EQ(captured_log_on_disk().find("routine line"), std::string::npos)
        << "the log flushed by itself: the case below shows nothing";
    console_print("Connection to server lost");
    std::string on_disk = captured_log_on_disk();
    EXPECT_NE(on_disk.find("routine line\nConnection to server lost\n"), std::string::npos)
        << on_disk;
}

TEST_F(console_test, long_text_is_logged_whole_and_cut_in_the_ring)
{
    std::string text(200, 'y');
    memset(console_ring.lines[0], 'z', console_line_size);
    console_print(text.c_str());
    EXPECT_EQ(logged(), text + "\n");
    EXPECT_EQ(std::string(console_ring.lines[0]), text.substr(0, 127));
}

// A text longer than a ring line becomes several, split at the last blank that keeps each within
// 127 characters; a word that fills a line is cut there, but never inside a colour code.
TEST_F(console_test, wrapped_text_splits_at_blanks_into_ring_lines)
{
    std::string words;
    while (words.size() < 300)
        words += "word" + std::to_string(words.size()) + " ";
    words.pop_back();
    std::string long_word(200, 'w');
    std::string code = std::string(125, 'c') + "\033[1;31mred";
    // marks: how each line goes on from the one before (0 starts, 1 after a blank, 2 in a word).
    struct Case {
        const char* name;
        std::string text;
        std::vector<std::string> lines;
        std::string marks;
    };
    const Case cases[] = {
        {"short", "hello there", {"hello there"}, "0"},
        {"127 characters", std::string(127, 'a'), {std::string(127, 'a')}, "0"},
        {"a blank as the 128th character", std::string(127, 'a') + " b",
            {std::string(127, 'a'), "b"}, "01"},
        {"a word longer than a line", long_word, {long_word.substr(0, 127), long_word.substr(127)},
            "02"},
        {"a colour code across the cut", code, {code.substr(0, 125), code.substr(125)}, "02"},
        {"blanks at the split go", std::string(120, 'a') + "      " + std::string(10, 'b'),
            {std::string(120, 'a'), std::string(10, 'b')}, "01"},
    };
    for (const Case& c : cases) {
        SetUp();
        console_ring.continues[c.lines.size()] = line_continues_in_word; // left by an older line
        console_print_wrapped(c.text.c_str());
        console_print("next");
        std::vector<std::string> stored;
        std::string marks;
        for (int i = 0; i + 1 < console_ring.next_line; i++) {
            stored.push_back(console_ring.lines[i]);
            marks += char('0' + console_ring.continues[i]);
        }
        EXPECT_EQ(stored, c.lines) << c.name;
        EXPECT_EQ(marks, c.marks) << c.name;
        EXPECT_EQ(console_ring.continues[c.lines.size()], line_starts) << c.name << ": next";
    }
    // Words: every line within a ring line, none split, and together the whole text.
    SetUp();
    console_print_wrapped(words.c_str());
    ASSERT_GE(console_ring.next_line, 3);
    std::string joined;
    for (int i = 0; i < console_ring.next_line; i++) {
        std::string line = console_ring.lines[i];
        EXPECT_LE(line.size(), 127u);
        EXPECT_NE(line.front(), ' ');
        EXPECT_NE(line.back(), ' ');
        joined += (i ? " " : "") + line;
    }
    EXPECT_EQ(joined, words);
}

TEST_F(console_test, ring_wraps_after_a_thousand_lines)
{
    for (int i = 0; i < 1001; i++)
        console_print(std::to_string(i).c_str());
    EXPECT_EQ(console_ring.next_line, 1);
    EXPECT_STREQ(console_ring.lines[0], "1000");
    EXPECT_STREQ(console_ring.lines[1], "1");
    EXPECT_STREQ(console_ring.lines[999], "999");
    EXPECT_EQ(console_ring.visible_count, 5);
}

TEST_F(console_test, visible_count_follows_message_lines)
{
    message_lines = 0;
    console_print("hidden");
    EXPECT_EQ(console_ring.visible_count, 0);

    message_lines = 5;
    for (int i = 0; i < 7; i++)
        console_print("line");
    EXPECT_EQ(console_ring.visible_count, 5);
    // Lowering the setting hides nothing at once; the lines age out.
    message_lines = 2;
    console_print("one more");
    EXPECT_EQ(console_ring.visible_count, 5);
}

TEST_F(console_test, lines_stay_five_seconds_then_leave_one_every_five)
{
    message_lines = 5;
    game_clock = 10.0;
    for (int i = 0; i < 3; i++)
        console_print("x");
    EXPECT_DOUBLE_EQ(console_ring.show_until, 15.0);

    struct Step {
        double clock;
        int visible;
        double show_until;
    };
    const Step steps[] = {
        {12.5, 3, 15.0}, {15.0, 3, 15.0},                  // not yet past the deadline
        {15.5, 2, 20.5}, {16.0, 2, 20.5},                  // one line leaves, next in 5 s
        {20.6, 1, 25.6}, {25.7, 0, 30.7}, {33.0, 0, 30.7}, // nothing left to hide
    };
    for (const Step& s : steps) {
        game_clock = s.clock;
        age_console_lines();
        EXPECT_EQ(console_ring.visible_count, s.visible) << s.clock;
        EXPECT_DOUBLE_EQ(console_ring.show_until, s.show_until) << s.clock;
    }
    // A new post pushes the deadline back to 5 s: a reason followed at once by another line is
    // still on screen 5 s later.
    game_clock = 40.0;
    console_print("reason");
    console_print("routine");
    game_clock = 44.9;
    age_console_lines();
    EXPECT_EQ(console_ring.visible_count, 2);
    game_clock = 45.1;
    age_console_lines();
    EXPECT_EQ(console_ring.visible_count, 1);
}

TEST_F(console_test, clear_empties_every_line)
{
    for (int i = 0; i < 1000; i++)
        console_print("filled");
    clear_console_ring();
    for (int i = 0; i < console_line_count; i++)
        ASSERT_EQ(console_ring.lines[i][0], 0) << i;
}

} // namespace

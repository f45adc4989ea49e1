/*
 * Checks the log by sending it messages and comparing the whole file, byte for byte, with the text
 * expected. The log is one global state that settles its configuration on the first message, so
 * the fixture resets that state, the two environment variables and the clock before and after its
 * tests. A test usually calls configure first, logs entries, then reads the file back and compares
 * it with expected_opening plus its own stamped lines. The fake clock stands still unless a test
 * moves it, which makes the stamps predictable.
 */
#include "platform/log.h"

#include "platform/error.h"
#include "support/fake_clock.h"
#include "support/file_fixture.h"
#include "support/log_capture.h"

#include <cstdio>
#include <cstdlib>
#include <gtest/gtest.h>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

// Starts each test with an unconfigured log, no log variables and a clock at 0.
struct log_test : testing::Test {
    void SetUp() override
    {
        close_log();
        // Closing comes first, because overwriting the state would lose the pointer to a file
        // still open.
        game_log = log_state{nullptr, 0, 1};
        unsetenv("ZEPL_LOGFILE");
        unsetenv("ZEPL_LOGFILE_FLAGS");
        install_fake_clock(0);
    }
    void TearDown() override
    {
        close_log();
        game_log = log_state{nullptr, 0, 1};
        unsetenv("ZEPL_LOGFILE");
        unsetenv("ZEPL_LOGFILE_FLAGS");
        restore_system_clock();
    }
    void configure(const std::string& path_with_prefix)
    {
        // The path travels as the format argument itself, so the log has to recognise the prefix
        // before it does any formatting.
        log_printf((std::string(log_configure_prefix) + path_with_prefix).c_str());
    }
};

const char* const opened_lines = "[0:00:00.00] Logfile \"%s\" opened\n[0:00:00.00] ZEPL 0.31\n";

// Builds the two lines a new log file starts with, stamped for a clock at 0. The result is cut at
// 1023 characters, so a longer path would make the comparisons fail.
std::string expected_opening(const std::string& path)
{
    char text[1024];
    snprintf(text, sizeof text, opened_lines, path.c_str());
    return text;
}

TEST_F(log_test, in_band_path_prefixes_choose_append_or_truncate)
{
    struct Case {
        const char* prefix;
        bool keeps_old_text;
    };
    const Case cases[] = {{">>", true}, {">", false}, {"", false}};
    for (const Case& c : cases) {
        // Only the first message can configure the log, so each case needs a full reset to be able
        // to open its own file.
        SetUp();
        std::string path = temporary_path("prefix.txt");
        write_whole_file(path, "old\n");
        configure(c.prefix + path);
        log_printf("entry %d\n", 7);
        close_log();
        std::string expected =
            (c.keeps_old_text ? "old\n" : "") + expected_opening(path) + "[0:00:00.00] entry 7\n";
        EXPECT_EQ(read_whole_file(path), expected) << "prefix '" << c.prefix << "'";
    }
}

// With no prefix the in-band path would mean truncation. The old text survives here because the
// flags variable supplies the mode "a", and the entries go to the file named by the environment.
TEST_F(log_test, environment_path_wins_and_flags_replace_mode)
{
    std::string env_path = temporary_path("env.txt");
    std::string in_band_path = temporary_path("inband.txt");
    write_whole_file(env_path, "old\n");
    setenv("ZEPL_LOGFILE", env_path.c_str(), 1);
    setenv("ZEPL_LOGFILE_FLAGS", "a", 1);
    configure(in_band_path);
    log_printf("x\n");
    close_log();
    EXPECT_EQ(read_whole_file(env_path), "old\n" + expected_opening(env_path) + "[0:00:00.00] x\n");
    EXPECT_EQ(read_whole_file(in_band_path), "");
}

TEST_F(log_test, ordinary_first_entry_without_variable_never_opens_a_file)
{
    std::string path = temporary_path("never.txt");
    // This first message is not a configuration message, so it settles the log as configured
    // without a file, and the configure call after it comes too late.
    log_printf("hello\n");
    configure(path);
    log_printf("more\n");
    close_log();
    FILE* file = fopen(path.c_str(), "rb");
    EXPECT_EQ(file, nullptr);
    if (file)
        fclose(file);
    EXPECT_EQ(game_log.configured, 1);
}

TEST_F(log_test, percent_in_path_is_never_a_format)
{
    // Used as a format, this path would make printf read arguments that were never passed, and %n
    // would write through one of them.
    std::string path = temporary_path("p%s%n%d.txt");
    configure(path);
    log_printf("ok\n");
    configure(path); // a late configuration message is swallowed, not formatted
    close_log();
    EXPECT_EQ(read_whole_file(path), expected_opening(path) + "[0:00:00.00] ok\n");
}

// Hundredths are cut, not rounded, and hours run on past 24. For 3723456 ms: 1 hour leaves 123456,
// 2 minutes leave 3456, and 3 seconds leave 456 ms, shown as .45.
TEST_F(log_test, stamps_for_known_millisecond_counts)
{
    struct Case {
        int64_t ms;
        const char* stamp;
    };
    const Case cases[] = {
        {0, "[0:00:00.00] "},
        {3723456, "[1:02:03.45] "},
        {59999, "[0:00:59.99] "},
        {3599990, "[0:59:59.99] "},
        {90000009, "[25:00:00.00] "},
        {360000000, "[100:00:00.00] "},
    };
    std::string path = temporary_path("stamps.txt");
    configure(path);
    std::string expected = expected_opening(path);
    for (const Case& c : cases) {
        // The fake clock counts in microseconds, the table in milliseconds.
        fake_time_us = c.ms * 1000;
        log_printf("t\n");
        expected += std::string(c.stamp) + "t\n";
    }
    close_log();
    EXPECT_EQ(read_whole_file(path), expected);
}

TEST_F(log_test, control_messages_are_never_written_and_switch_flushing)
{
    std::string path = temporary_path("flush.txt");
    configure(path);
    log_printf("a\n");
    EXPECT_EQ(
        read_whole_file(path), expected_opening(path) + "[0:00:00.00] a\n"); // flushed at once

    log_printf(log_noflush_message);
    EXPECT_EQ(game_log.flush, 0);
    log_printf("b\n");
    EXPECT_EQ(read_whole_file(path), expected_opening(path) + "[0:00:00.00] a\n"); // still buffered

    // The literal is split because F is a hex digit and would otherwise be read as part of the
    // \x13 escape. Both messages start with the control byte without being a known command: they
    // change nothing and leave no text in the file.
    log_printf("\x13"
               "FLUSHX");
    log_printf("\x13"
               "other");
    EXPECT_EQ(game_log.flush, 0);
    log_printf(log_flush_message);
    EXPECT_EQ(game_log.flush, 1);
    log_printf("c\n");
    EXPECT_EQ(read_whole_file(path),
        expected_opening(path) + "[0:00:00.00] a\n[0:00:00.00] b\n[0:00:00.00] c\n");
}

TEST_F(log_test, null_format_closes_for_good)
{
    std::string path = temporary_path("closed.txt");
    configure(path);
    log_printf(nullptr);
    EXPECT_EQ(game_log.file, nullptr);
    log_printf("late\n");
    configure(path);
    EXPECT_EQ(read_whole_file(path), expected_opening(path));
}

TEST_F(log_test, unopenable_file_discards_entries)
{
    // The folder does not exist, so opening fails. The log still counts as configured, and later
    // entries are dropped.
    configure(temporary_path("no/such/folder/log.txt"));
    EXPECT_EQ(game_log.file, nullptr);
    log_printf("dropped %s\n", "quietly");
    EXPECT_EQ(game_log.configured, 1);
}

TEST_F(log_test, set_error_logs_and_keeps_text)
{
    std::string path = temporary_path("error.txt");
    configure(path);
    static const char text[] = "Can't create thread!\n";
    set_error(text);
    EXPECT_EQ(get_last_error(), text);
    // The text brings its own newline and the log entry adds another, hence the empty line.
    EXPECT_EQ(read_whole_file(path),
        expected_opening(path) + "[0:00:00.00] Error: Can't create thread!\n\n");
}

TEST_F(log_test, entries_from_several_threads_stay_whole_and_in_order)
{
    std::string path = temporary_path("threads.txt");
    configure(path);
    log_printf(log_noflush_message);
    const int threads = 4, entries = 3000;
    std::vector<std::thread> writers;
    for (int t = 0; t < threads; t++)
        writers.emplace_back([t] {
            for (int i = 0; i < entries; i++)
                log_printf("thread %d entry %d%s\n", t, i, "");
        });
    for (std::thread& writer : writers)
        writer.join();
    close_log();

    std::istringstream lines(read_whole_file(path).substr(expected_opening(path).size()));
    std::vector<int> next(threads, 0);
    std::string line;
    int count = 0;
    while (std::getline(lines, line)) {
        int t = -1, i = -1, used = 0;
        // %n stores how many characters were read and is not counted in the result, so 2 means
        // both numbers matched. Comparing the count with the line length then rules out text from
        // another thread at the end.
        ASSERT_EQ(sscanf(line.c_str(), "[0:00:00.00] thread %d entry %d%n", &t, &i, &used), 2)
            << line;
        ASSERT_EQ(size_t(used), line.size()) << line;
        ASSERT_TRUE(t >= 0 && t < threads) << line;
        // Threads may interleave freely, but the entries of one thread must come in the order it
        // wrote them.
        ASSERT_EQ(i, next[t]) << line;
        next[t]++;
        count++;
    }
    EXPECT_EQ(count, threads * entries);
}

TEST(last_error_test, unknown_before_any_error)
{
    // A fresh process, so no earlier test has set an error.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The comparison runs in the child process, so its result reaches the test as the exit status.
    EXPECT_EXIT(
        exit(std::string(get_last_error()) == "Unknown" ? 0 : 1), testing::ExitedWithCode(0), "");
}

} // namespace

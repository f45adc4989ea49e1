/*
 * Checks how the search folders are chosen from XDG_DATA_HOME, HOME and ZR_HOME, and what start-up
 * does with them: recognising the game data, opening the log, trying a write and handing the
 * per-user folder to the desktop. The folder list belongs to the whole process, so a test that
 * changes a variable calls reset_data_folders() before it asks for a folder again. When both kinds
 * exist, folder 0 is the per-user one and folder 1 the game data. The tests that set these
 * variables hold a saved_environment, which puts them back on leaving the scope.
 */
#include "resources/data_folders.h"

#include "platform/log.h"
#include "resources/console.h"
#include "resources/file_index.h"
#include "resources/ripemd160.h"
#include "support/data_folders_fixture.h"
#include "support/deadline.h"
#include "support/file_fixture.h"
#include "support/log_capture.h"
#include "tools/marker_archive.h"

#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>
#include <string>

namespace {

// Must be constructed before the first setenv of a test, as it records what it finds then. The
// had_ flags keep an unset variable apart from one set to an empty string, which a plain string
// could not do. The destructor also drops the file index and the folder list, so the next test
// does not see paths built from this test's values.
struct saved_environment {
    std::string xdg, home, zr_home;
    bool had_xdg, had_home, had_zr;
    saved_environment()
    {
        had_xdg = save("XDG_DATA_HOME", &xdg);
        had_home = save("HOME", &home);
        had_zr = save("ZR_HOME", &zr_home);
    }
    ~saved_environment()
    {
        restore("XDG_DATA_HOME", had_xdg, xdg);
        restore("HOME", had_home, home);
        restore("ZR_HOME", had_zr, zr_home);
        reset_file_index();
        reset_data_folders();
    }
    // Copies the text at once, because a later setenv or unsetenv may invalidate the pointer that
    // getenv returned.
    static bool save(const char* name, std::string* value)
    {
        const char* v = getenv(name);
        if (v)
            *value = v;
        return v != nullptr;
    }
    static void restore(const char* name, bool had, const std::string& value)
    {
        if (had)
            setenv(name, value.c_str(), 1);
        else
            unsetenv(name);
    }
};

void set_or_unset(const char* name, const char* value)
{
    if (value)
        setenv(name, value, 1);
    else
        unsetenv(name);
}

// A null variable is unset for that case. A relative XDG_DATA_HOME is passed over for HOME's
// .local/share, and folders come back with forward slashes, single ones, and one at the end:
// "D:\\game" gives "D:/game/".
TEST(data_folders_test, folders_come_from_the_environment)
{
    saved_environment saved;
    // The expected data folder when ZR_HOME is unset: the one holding the running test program,
    // with the closing slash that folders carry.
    std::string exe_folder =
        std::filesystem::canonical("/proc/self/exe").parent_path().string() + "/";
    // A null first or an empty second means that folder is not checked in the case. The last row
    // therefore checks only that index -1 gives null.
    struct Case {
        const char* xdg;
        const char* home;
        const char* zr_home;
        const char* first;
        std::string second;
    } cases[] = {
        {"/x/share", "/home/u", "D:/game/", "/x/share/Tarnel/", "D:/game/"},
        {"/x/share/", "/home/u", "D:\\game", "/x/share/Tarnel/", "D:/game/"},
        {"relative", "/home/u", "/g//data", "/home/u/.local/share/Tarnel/", "/g/data/"},
        {nullptr, "/home/u", nullptr, "/home/u/.local/share/Tarnel/", exe_folder},
        {nullptr, nullptr, "/g", "/g/", ""},
        {nullptr, nullptr, "", nullptr, ""},
    };
    for (const Case& c : cases) {
        set_or_unset("XDG_DATA_HOME", c.xdg);
        set_or_unset("HOME", c.home);
        set_or_unset("ZR_HOME", c.zr_home);
        reset_data_folders();
        if (c.first) {
            // The "<null>" text turns a missing folder into a failed comparison; building a
            // std::string from a null pointer is undefined.
            EXPECT_EQ(std::string(get_data_folder(0) ? get_data_folder(0) : "<null>"), c.first);
        }
        if (!c.second.empty()) {
            ASSERT_NE(get_data_folder(1), nullptr);
            EXPECT_EQ(std::string(get_data_folder(1)), c.second);
            // One past the last folder gives null, which is how a caller walking the list finds
            // its end.
            EXPECT_EQ(get_data_folder(2), nullptr);
        }
        EXPECT_EQ(get_data_folder(-1), nullptr);
    }
    // Without any per-user folder the data folder becomes number 0.
    set_or_unset("XDG_DATA_HOME", nullptr);
    set_or_unset("HOME", nullptr);
    set_or_unset("ZR_HOME", "/g");
    reset_data_folders();
    EXPECT_STREQ(get_data_folder(0), "/g/");
    EXPECT_EQ(get_data_folder(1), nullptr);
    EXPECT_EQ(count_data_folders(), 1);
}

// Runs of slashes collapse across the seam as well as inside each part, so "a//" and "//b" give
// "a/b". The double slash that opens a server path shrinks to one too, and an empty second part
// adds no slash.
TEST(data_folders_test, joining_turns_backslashes_and_collapses_slashes)
{
    struct Case {
        const char* a;
        const char* b;
        const char* joined;
    } cases[] = {
        {"C:\\Users\\me", "/Tarnel/", "C:/Users/me/Tarnel/"},
        {"a//", "//b", "a/b"},
        {"", "/", "/"},
        {"x", "", "x"},
        {"\\\\server\\share", "\\", "/server/share/"},
    };
    for (const Case& c : cases) {
        char* joined = join_folder_path(c.a, c.b);
        ASSERT_NE(joined, nullptr);
        EXPECT_STREQ(joined, c.joined);
        // The joined path is allocated with malloc and belongs to the caller.
        free(joined);
    }
    EXPECT_EQ(join_folder_path(nullptr, "b"), nullptr);
    EXPECT_EQ(join_folder_path("a", nullptr), nullptr);
}

std::string digest_hex(const std::string& bytes)
{
    ripemd160_state state;
    ripemd160_init(&state);
    ripemd160_update(&state, bytes.data(), (int)bytes.size());
    ripemd160_final(&state);
    // Twenty bytes make 40 digits plus the terminator. Each snprintf writes two digits and a
    // terminator that the next one overwrites; the last starts at 38 and ends at 40.
    char hex[41];
    for (int i = 0; i < 20; i++)
        snprintf(hex + 2 * i, 3, "%02x", state.digest[i]);
    return hex;
}

// Ties three things together: what the generator writes, the digest constant and the archive in
// the game data. Changing one of them alone fails here.
TEST(data_folders_test, the_marker_archive_is_regenerated_with_the_stored_digest)
{
    test_folders folders = use_test_folders();
    ASSERT_EQ(write_marker_archive(folders.user.c_str()), 1);
    std::string made = read_test_file(folders.user + "zzzz.saf");
    EXPECT_EQ(digest_hex(made), marker_archive_digest);
    EXPECT_EQ(read_test_file(std::string(TARNEL_DATA_DIR) + "/zzzz.saf"), made);
}

TEST(data_folders_test, start_up_finds_the_game_data_and_opens_the_log_in_the_user_folder)
{
    saved_environment saved;
    close_log();
    game_log = log_state{nullptr, 0, 1};
    // With these variables unset the log goes to its default place in the per-user folder, and the
    // check below can demand that the log does not mention ZEPL_LOGFILE.
    unsetenv("ZEPL_LOGFILE");
    unsetenv("ZEPL_LOGFILE_FLAGS");
    std::string base = temporary_path("start_up");
    setenv("XDG_DATA_HOME", base.c_str(), 1);
    setenv("ZR_HOME", TARNEL_DATA_DIR, 1);
    reset_file_index();
    reset_data_folders();
    EXPECT_EQ(init_data_folders(), 1);
    log_printf("after start-up\n");
    // Closing writes out what is still buffered, so the file can be read back whole.
    close_log();
    game_log = log_state{nullptr, 0, 1};
    std::string log = read_test_file(base + "/Tarnel/lastlog.txt");
    EXPECT_NE(log.find("after start-up"), std::string::npos);
    EXPECT_EQ(log.find("ZEPL_LOGFILE="), std::string::npos);

    // A folder whose marker archive differs is no game-data folder.
    test_folders folders = use_test_folders();
    // The header is well formed and its 17 bytes are all there, so only the content can be the
    // reason for the refusal. Further down the archive is removed, and a folder without one is
    // refused as well.
    write_test_file(folders.data + "zzzz.saf", "17 marker.txt\n-\nTarnel game dat!\n");
    begin_log_capture();
    EXPECT_EQ(init_data_folders(), 0);
    end_log_capture();
    remove((folders.data + "zzzz.saf").c_str());
    begin_log_capture();
    EXPECT_EQ(init_data_folders(), 0);
    end_log_capture();
}

TEST(data_folders_test, the_user_folder_is_created_and_handed_to_xdg_open_as_one_argument)
{
    saved_environment saved;
    std::string tools = temporary_path("opener");
    std::string record = tools + "/opened";
    // This xdg-open records its first argument and the argument count. It writes to a .part file
    // and renames it, so once the record exists it is complete.
    write_test_file(tools + "/xdg-open",
        "#!/bin/sh\nprintf '%s|%s' \"$1\" \"$#\" > '" + record + ".part'\nmv '" + record +
            ".part' '" + record + "'\n");
    std::filesystem::permissions(tools + "/xdg-open", std::filesystem::perms::owner_all);
    std::string path_before = getenv("PATH") ? getenv("PATH") : "";
    setenv("PATH", (tools + ":" + path_before).c_str(), 1);
    // A shell would split this name at the blanks, run the $(...) part and trip over the quote, so
    // the folder arrives unchanged only if it is passed directly as one argument.
    std::string base = temporary_path("user $(touch pwned) it's");
    setenv("XDG_DATA_HOME", base.c_str(), 1);
    reset_data_folders();
    open_user_folder();
    // PATH is not among the variables that saved_environment restores.
    setenv("PATH", path_before.c_str(), 1);
    EXPECT_TRUE(std::filesystem::is_directory(base + "/Tarnel"));
    wait_until([&] { return std::filesystem::exists(record); }, 5);
    std::string folder = get_data_folder(0);
    // The folder is handed over without its closing slash; the "|1" is the argument count.
    EXPECT_EQ(read_test_file(record), folder.substr(0, folder.size() - 1) + "|1");
    EXPECT_FALSE(std::filesystem::exists("pwned"));
}

// The reset makes the line due again after the first call, and the second call after it stays
// silent.
TEST(data_folders_test, the_working_set_is_left_to_the_system_with_one_log_line)
{
    set_working_set(); // as a restart earlier in the run would
    reset_data_folders();
    begin_log_capture();
    set_working_set();
    set_working_set();
    std::string log = captured_log();
    end_log_capture();
    size_t first = log.find("Working set left alone");
    ASSERT_NE(first, std::string::npos);
    EXPECT_EQ(log.find("Working set", first + 1), std::string::npos);
}

// Start-up tries a write in the per-user folder: a folder that takes it says nothing and keeps
// nothing of the try; one that refuses it (full, or a file where it should be) gives the player
// one line with the reason and the folder.
TEST(data_folders_test, a_per_user_folder_that_refuses_writes_is_told_at_start_up)
{
    saved_environment saved;
    struct Case {
        const char* what;
        bool file_in_the_way;
        long size_limit; // -1: none
        const char* reason;
    } cases[] = {
        {"writable", false, -1, nullptr},
        {"full", false, 0, "File too large"},
        {"a file where it should be", true, -1, "Tarnel is in the way"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        test_folders folders = use_test_folders();
        std::filesystem::create_directories(folders.user);
        if (c.file_in_the_way) {
            std::filesystem::remove_all(folders.user);
            write_test_file(folders.user.substr(0, folders.user.size() - 1), "in the way");
        }
        int posted_before = console_ring.next_line;
        // Neither of the two results the function is expected to give, so a check that never ran
        // cannot pass for one.
        int result = -1;
        if (c.size_limit >= 0)
            with_file_size_limit(c.size_limit, [&] { result = check_user_folder_writes(); });
        else
            result = check_user_folder_writes();
        // Adding the line count before the modulo keeps the index in range when the ring has just
        // wrapped: with 1000 lines, next_line 0 gives 999 and not -1.
        int newest = (console_ring.next_line + console_line_count - 1) % console_line_count;
        if (!c.reason) {
            EXPECT_EQ(result, 1);
            EXPECT_EQ(console_ring.next_line, posted_before);
            EXPECT_TRUE(std::filesystem::is_empty(folders.user));
            continue;
        }
        EXPECT_EQ(result, 0);
        EXPECT_EQ(console_ring.lines[newest],
            "Per-user folder not writable: " + std::string(c.reason) + " (" + folders.user + ")");
        // With a file in the way there is no folder whose contents could be looked at.
        if (!c.file_in_the_way) {
            EXPECT_TRUE(std::filesystem::is_empty(folders.user));
        }
    }
}

} // namespace

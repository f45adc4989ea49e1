// Whole-or-nothing saves: one file or several committed together replace their targets in the
// folder where they were written, and a save that fails at any step leaves every old file and
// nothing beside it.
#include "resources/whole_file.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "support/data_folders_fixture.h"
#include "support/log_capture.h"
#include "support/scratch_folder.h"

namespace {

std::vector<std::string> names_in(const std::string& folder)
{
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// Saves "new a", "new b", "new c" as a, b and c of the folder in one commit.
int save_three(const scratch_folder& folder)
{
    whole_file files[3];
    const char* names[] = {"a", "b", "c"};
    for (int k = 0; k < 3; k++) {
        begin_whole_file(&files[k], folder.file(names[k]).c_str());
        whole_file_printf(&files[k], "new %s", names[k]);
    }
    return commit_whole_files(files, 3);
}

TEST(whole_file_test, SeveralFilesReplaceTheirTargetsTogether)
{
    scratch_folder folder;
    write_test_file(folder.file("a"), "old a");
    write_test_file(folder.file("c"), "old c");
    ASSERT_EQ(save_three(folder), 1);
    for (const char* name : {"a", "b", "c"})
        EXPECT_EQ(read_test_file(folder.file(name)), std::string("new ") + name);
    EXPECT_EQ(names_in(folder.path), (std::vector<std::string>{"a", "b", "c"}));
}

TEST(whole_file_test, ACommitStoppedAtAnyFileLeavesEveryOldFile)
{
    struct block_case {
        const char* what;
        const char* folder; // made, with a file inside, where a name of the save should be
        std::vector<std::string> names; // what the folder holds afterwards, besides the old files
    };
    const block_case cases[] = {
        {"the first old file cannot move aside", "a.old", {"a.old"}},
        {"a folder in place of the middle file", "b", {"b"}},
        {"a folder in place of the last file, after the others are in", "c", {"c"}},
    };
    for (const block_case& c : cases) {
        scratch_folder folder;
        write_test_file(folder.file("a"), "old a");
        if (std::string(c.folder) != "b")
            write_test_file(folder.file("b"), "old b");
        write_test_file(folder.file(c.folder) + "/inside", "");
        begin_log_capture();
        EXPECT_EQ(save_three(folder), 0) << c.what;
        std::string log = captured_log();
        end_log_capture();
        EXPECT_NE(log.find("Can't replace"), std::string::npos) << c.what << log;
        EXPECT_EQ(read_test_file(folder.file("a")), "old a") << c.what;
        std::vector<std::string> expected = c.names;
        expected.push_back("a");
        if (std::string(c.folder) != "b")
            expected.push_back("b");
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(names_in(folder.path), expected) << c.what;
        if (std::string(c.folder) != "b") {
            EXPECT_EQ(read_test_file(folder.file("b")), "old b") << c.what;
        }
    }
}

TEST(whole_file_test, AFileThatCannotBeWrittenCommitsNothing)
{
    scratch_folder folder;
    write_test_file(folder.file("a"), "old a");
    write_test_file(folder.file("blocked"), "a file where a folder should be");
    whole_file files[2];
    begin_whole_file(&files[0], folder.file("a").c_str());
    whole_file_printf(&files[0], "new a");
    begin_log_capture();
    EXPECT_EQ(begin_whole_file(&files[1], folder.file("blocked/b").c_str()), 0);
    whole_file_printf(&files[1], "new b"); // ignored: nothing is open
    EXPECT_EQ(commit_whole_files(files, 2), 0);
    std::string log = captured_log();
    end_log_capture();
    EXPECT_NE(log.find("blocked/b' for writing"), std::string::npos) << log;
    EXPECT_EQ(read_test_file(folder.file("a")), "old a");
    EXPECT_EQ(names_in(folder.path), (std::vector<std::string>{"a", "blocked"}));
}

TEST(whole_file_test, AnAtNameIsWrittenAndRenamedInTheFolderThatTakesIt)
{
    test_folders folders = use_test_folders();
    write_test_file(folders.user + "t", "a file where the track's folder should be");
    write_test_file(folders.data + "t/x", "old x");
    whole_file file;
    ASSERT_EQ(begin_whole_file(&file, "@t/x"), 1);
    EXPECT_EQ(file.target, folders.data + "t/x");
    EXPECT_EQ(file.temporary, folders.data + "t/x.new");
    whole_file_write(&file, "new x", 5);
    ASSERT_EQ(commit_whole_file(&file), 1);
    EXPECT_EQ(read_test_file(folders.data + "t/x"), "new x");
    EXPECT_EQ(names_in(folders.data + "t"), (std::vector<std::string>{"x"}));

    EXPECT_EQ(begin_whole_file(&file, "@../outside"), 0); // never outside the search folders
    EXPECT_EQ(commit_whole_file(&file), 0);
}

} // namespace

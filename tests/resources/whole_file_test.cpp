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

// Saves the texts as a, b and c of the folder with commit_edited_files.
int save_edited(const scratch_folder& folder, const char* a, const char* b, const char* c,
    int* failed = nullptr)
{
    whole_file files[3];
    const char* names[] = {"a", "b", "c"};
    const char* texts[] = {a, b, c};
    for (int k = 0; k < 3; k++) {
        begin_whole_file(&files[k], folder.file(names[k]).c_str());
        whole_file_printf(&files[k], "%s", texts[k]);
    }
    return commit_edited_files(files, 3, failed);
}

TEST(whole_file_test, EditedFilesKeepWhatTheyReplaceAsNumberedBackups)
{
    scratch_folder folder;
    write_test_file(folder.file("a"), "a1");
    write_test_file(folder.file("a.~1~"), "an older backup");
    ASSERT_EQ(save_edited(folder, "a2", "b1", "c1"), 1);
    EXPECT_EQ(names_in(folder.path), (std::vector<std::string>{"a", "a.~1~", "a.~2~", "b", "c"}));
    EXPECT_EQ(read_test_file(folder.file("a.~1~")), "an older backup");
    EXPECT_EQ(read_test_file(folder.file("a.~2~")), "a1");
    EXPECT_EQ(read_test_file(folder.file("b")), "b1");

    // Unchanged files stay as they are, with no backup; a changed one gets its first.
    auto stamp = std::filesystem::last_write_time(folder.file("a"));
    ASSERT_EQ(save_edited(folder, "a2", "b2", "c1"), 1);
    EXPECT_EQ(names_in(folder.path),
        (std::vector<std::string>{"a", "a.~1~", "a.~2~", "b", "b.~1~", "c"}));
    EXPECT_EQ(read_test_file(folder.file("b.~1~")), "b1");
    EXPECT_EQ(read_test_file(folder.file("b")), "b2");
    EXPECT_EQ(std::filesystem::last_write_time(folder.file("a")), stamp);
}

TEST(whole_file_test, AnEditedSaveStoppedByAnyFileMovesNothing)
{
    for (const char* blocked : {"a", "b", "c"}) {
        scratch_folder folder;
        for (const char* name : {"a", "b", "c"})
            if (std::string(name) != blocked)
                write_test_file(folder.file(name), std::string("old ") + name);
        write_test_file(folder.file(blocked) + "/inside", "");
        int failed = -1;
        begin_log_capture();
        EXPECT_EQ(save_edited(folder, "new a", "new b", "new c", &failed), 0) << blocked;
        std::string log = captured_log();
        end_log_capture();
        EXPECT_EQ(failed, blocked[0] - 'a');
        EXPECT_NE(
            log.find(std::string("Can't replace '") + folder.file(blocked)), std::string::npos)
            << log;
        EXPECT_EQ(names_in(folder.path), (std::vector<std::string>{"a", "b", "c"})) << blocked;
        for (const char* name : {"a", "b", "c"}) {
            if (std::string(name) != blocked) {
                EXPECT_EQ(read_test_file(folder.file(name)), std::string("old ") + name);
            }
        }
    }
}

// Saves "@t/a", "@t/b" and "@t/c" in one commit, edited or not.
int save_at_names(bool edited, int* failed)
{
    whole_file files[3];
    const char* names[] = {"@t/a", "@t/b", "@t/c"};
    for (int k = 0; k < 3; k++) {
        begin_whole_file(&files[k], names[k]);
        whole_file_printf(&files[k], "new %c", names[k][3]);
    }
    return edited ? commit_edited_files(files, 3, failed) : commit_whole_files(files, 3);
}

std::vector<std::string> names_or_none(const std::string& folder)
{
    return std::filesystem::is_directory(folder) ? names_in(folder) : std::vector<std::string>{};
}

// The per-user folder refuses one file of a save (a folder stands where its temporary goes):
// the whole save goes to the data folder, unless the per-user folder holds a file of it that the
// next read would take first; then nothing moves.
TEST(whole_file_test, AtNamesSavedTogetherLandInOneFolderOrRefuse)
{
    struct Case {
        const char* what;
        const char* older;             // a per-user file of the save, or null
        std::vector<std::string> user; // the per-user track folder afterwards
        int failed;                    // the file that stopped the save, -1 when it is saved
    } cases[] = {
        {"no older copy: all in the data folder", nullptr, {"b.new"}, -1},
        {"an older copy", "c", {"b.new", "c"}, 2},
        {"an older copy in another letter case", "A", {"A", "b.new"}, 0},
        {"an older compressed copy", "c.gz", {"b.new", "c.gz"}, 2},
        {"an older copy of the blocked file", "b", {"b", "b.new"}, 1},
    };
    for (bool edited : {false, true}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.what) + (edited ? ", edited" : ""));
            test_folders folders = use_test_folders();
            write_test_file(folders.user + "t/b.new/inside", "");
            std::filesystem::remove(folders.user + "t/b.new/inside");
            if (c.older)
                write_test_file(folders.user + "t/" + c.older, "older");
            write_test_file(folders.data + "t/a", "old a");
            int failed = -1;
            begin_log_capture();
            int saved = save_at_names(edited, &failed);
            std::string log = captured_log();
            end_log_capture();
            EXPECT_EQ(names_or_none(folders.user + "t"), c.user);
            if (c.failed < 0) {
                EXPECT_EQ(saved, 1) << log;
                std::vector<std::string> data = {"a", "b", "c"};
                if (edited)
                    data.insert(data.begin() + 1, "a.~1~");
                EXPECT_EQ(names_in(folders.data + "t"), data);
                EXPECT_EQ(read_test_file(folders.data + "t/b"), "new b");
                continue;
            }
            EXPECT_EQ(saved, 0);
            if (edited) {
                EXPECT_EQ(failed, c.failed);
            }
            EXPECT_NE(log.find("is read first"), std::string::npos) << log;
            EXPECT_EQ(names_in(folders.data + "t"), std::vector<std::string>{"a"});
            EXPECT_EQ(read_test_file(folders.data + "t/a"), "old a");
            EXPECT_EQ(read_test_file(folders.user + "t/" + c.older), "older");
        }
    }
}

} // namespace

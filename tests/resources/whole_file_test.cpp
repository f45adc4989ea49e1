// Whole-or-nothing saves: one file or several committed together replace their targets in the
// folder where they were written, and a save that fails at any step leaves every old file and
// nothing beside it.
#include "resources/whole_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "resources/console.h"
#include "resources/stream.h"
#include "support/data_folders_fixture.h"
#include "support/file_fixture.h"
#include "support/log_capture.h"
#include "support/scratch_folder.h"
#include "support/texture_fixture.h"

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

// A writer may put bytes straight into the temporary's stream (the POV export's meshes); a write
// there that failed, though the flush after it succeeds, must not commit a short file.
TEST(whole_file_test, AWriteThatFailedStraightIntoTheStreamCommitsNothing)
{
    scratch_folder folder;
    write_test_file(folder.file("a"), "old a");
    whole_file file;
    ASSERT_EQ(begin_whole_file(&file, folder.file("a").c_str()), 1);
    std::string block(20000, 'x');
    with_file_size_limit(1000, [&] { stream_write(file.out, block.data(), block.size()); });
    whole_file_printf(&file, "the rest");
    EXPECT_EQ(commit_whole_file(&file), 0);
    EXPECT_EQ(read_test_file(folder.file("a")), "old a");
    EXPECT_EQ(names_in(folder.path), (std::vector<std::string>{"a"}));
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
    int mark = console_ring.next_line;
    ASSERT_EQ(commit_whole_file(&file), 1);
    EXPECT_EQ(read_test_file(folders.data + "t/x"), "new x");
    EXPECT_EQ(names_in(folders.data + "t"), (std::vector<std::string>{"x"}));
    // The player would look in the per-user folder: the save says where it went, and why.
    EXPECT_EQ(console_text_since(mark),
        "Saved \"x\" in " + folders.data + "t/, not in the per-user folder: t is in the way (in " +
            folders.user + ")");
    // In the per-user folder it says nothing.
    ASSERT_EQ(begin_whole_file(&file, "@y"), 1);
    mark = console_ring.next_line;
    ASSERT_EQ(commit_whole_file(&file), 1);
    EXPECT_EQ(read_test_file(folders.user + "y"), "");
    EXPECT_EQ(console_text_since(mark), "");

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
int save_at_names(whole_file files[3], bool edited, int* failed)
{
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
// the whole save goes to the data folder, which the save tells, unless the per-user folder holds
// a file of it that the next read would take first; then nothing moves, and the refused file is
// the one that stopped the save, named with its folder and why.
TEST(whole_file_test, AtNamesSavedTogetherLandInOneFolderOrRefuse)
{
    struct Case {
        const char* what;
        const char* older;             // a per-user file of the save, or null
        std::vector<std::string> user; // the per-user track folder afterwards
    } cases[] = {
        {"no older copy: all in the data folder", nullptr, {"b.new"}},
        {"an older copy", "c", {"b.new", "c"}},
        {"an older copy in another letter case", "A", {"A", "b.new"}},
        {"an older compressed copy", "c.gz", {"b.new", "c.gz"}},
        {"an older copy of the blocked file", "b", {"b", "b.new"}},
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
            whole_file files[3];
            begin_log_capture();
            int mark = console_ring.next_line;
            int saved = save_at_names(files, edited, &failed);
            std::string told = console_text_since(mark);
            std::string log = captured_log();
            end_log_capture();
            EXPECT_EQ(names_or_none(folders.user + "t"), c.user);
            if (!c.older) {
                EXPECT_EQ(saved, 1) << log;
                std::vector<std::string> data = {"a", "b", "c"};
                if (edited)
                    data.insert(data.begin() + 1, "a.~1~");
                EXPECT_EQ(names_in(folders.data + "t"), data);
                EXPECT_EQ(read_test_file(folders.data + "t/b"), "new b");
                for (const whole_file& f : files)
                    EXPECT_EQ(folder_saved_elsewhere(f), folders.data + "t/");
                EXPECT_EQ(stopping_file(files, 3), nullptr);
                // Once for the save, with the first folder's reason.
                EXPECT_EQ(told,
                    "Saved \"a\" and 2 more files in " + folders.data +
                        "t/, not in the per-user folder: b.new is in the way (in " + folders.user +
                        "t/)");
                EXPECT_EQ(log.find("Saved \"a\""), log.rfind("Saved \"a\"")) << log;
                continue;
            }
            EXPECT_EQ(saved, 0);
            EXPECT_EQ(told, "");
            if (edited) {
                EXPECT_EQ(failed, 1);
            }
            ASSERT_EQ(stopping_file(files, 3), &files[1]);
            EXPECT_EQ(
                describe_failure(files[1]), "b: b.new is in the way (in " + folders.user + "t/)");
            EXPECT_NE(log.find("is read first"), std::string::npos) << log;
            EXPECT_NE(
                log.find("'t/b' can't be written there (b.new is in the way)"), std::string::npos)
                << log;
            EXPECT_EQ(names_in(folders.data + "t"), std::vector<std::string>{"a"});
            EXPECT_EQ(read_test_file(folders.data + "t/a"), "old a");
            EXPECT_EQ(read_test_file(folders.user + "t/" + c.older), "older");
        }
    }
}

// A save that fails says which file, in which folder and why: the first search folder's reason
// when no folder takes the file, the system's reason for a write that fails part way, and the
// file or folder in the way by name.
TEST(whole_file_test, AFailedSaveNamesItsFileFolderAndReason)
{
    struct Case {
        const char* what;
        std::vector<std::string> blocks; // files (a trailing '/': folders) made in both folders
        long size_limit;                 // bytes a file may grow to meanwhile; 0 none
        const char* reason;
        const char* folder;    // below the per-user folder
        const char* read_only; // a folder of mode 555 in both (made when missing); null none
    } cases[] = {
        {"a file where the track's folder should be", {"t"}, 0, "t is in the way", "", nullptr},
        {"a folder named like the temporary", {"t/x.new/"}, 0, "x.new is in the way", "t/",
            nullptr},
        {"a folder in place of the file", {"t/x/"}, 0, "x is in the way", "t/", nullptr},
        {"a full disk", {}, 100, "File too large", "t/", nullptr},
        // The track's folder cannot be made: the folder that refused it is named, with why.
        {"read-only search folders", {}, 0, "Permission denied", "", ""},
        {"a read-only track folder", {}, 0, "Permission denied", "t/", "t/"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        test_folders folders = use_test_folders();
        for (const std::string& block : c.blocks)
            for (const std::string& folder : {folders.user, folders.data}) {
                if (block.back() == '/')
                    std::filesystem::create_directories(folder + block);
                else
                    write_test_file(folder + block, "in the way");
            }
        if (c.read_only)
            for (const std::string& folder : {folders.user, folders.data}) {
                std::filesystem::create_directories(folder + c.read_only);
                chmod((folder + c.read_only).c_str(), 0555);
            }
        whole_file file;
        int saved = 0;
        auto save = [&] {
            begin_whole_file(&file, "@t/x");
            whole_file_write(&file, std::string(1000, 'x').data(), 1000);
            saved = commit_whole_file(&file);
        };
        begin_log_capture();
        if (c.size_limit)
            with_file_size_limit(c.size_limit, save);
        else if (c.read_only)
            with_permissions_enforced(save);
        else
            save();
        std::string log = captured_log();
        end_log_capture();
        if (c.read_only)
            for (const std::string& folder : {folders.user, folders.data})
                chmod((folder + c.read_only).c_str(), 0755);
        EXPECT_EQ(saved, 0);
        EXPECT_EQ(describe_failure(file),
            std::string("x: ") + c.reason + " (in " + folders.user + c.folder + ")")
            << log;
        if (!c.size_limit) { // the log cannot grow on a full disk either
            EXPECT_NE(log.find(c.reason), std::string::npos) << log;
        }
    }
}

} // namespace

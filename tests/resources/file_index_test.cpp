/*
 * Checks the index that merges the files of the search folders and the members of .saf archives
 * into one sorted list. Each test sets up throwaway folders, writes a small tree into them, has
 * the index built through names() or build_file_index(), and then looks names up in the shared
 * file_index. An entry's folder_index tells its source: 0 for the user folder, 1 for the data
 * folder, and from 2 on the archives in their sorted order. Files must be written before the index
 * is built, since lookups read what the build found.
 */
#include "resources/file_index.h"

#include "resources/data_folders.h"
#include "support/data_folders_fixture.h"
#include "support/log_capture.h"

#include <cstring>
#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

// Does no range check, so i has to come from a lookup that was first asserted to be 0 or more.
const file_index_entry* entry(int i) { return (const file_index_entry*)file_index.items + i; }

// Copies the null-terminated list into strings that can be compared as a whole. A null list gives
// an empty result, the same as a list without names.
std::vector<std::string> names()
{
    std::vector<std::string> list;
    for (const char* const* n = list_data_files(); n && *n; n++)
        list.push_back(*n);
    return list;
}

TEST(file_index_test, lists_every_file_once_sorted_without_regard_to_case)
{
    test_folders folders = use_test_folders();
    write_test_file(folders.user + "Shared.txt", "user");
    write_test_file(folders.data + "shared.txt", "data");
    write_test_file(folders.data + "tracks/t1/terrain.hf", "h");
    write_test_file(folders.data + "b", "");
    write_test_file(folders.data + "A", "");
    write_test_file(folders.data + "\xc3\xa9t\xc3\xa9", "");
    // "b" stands before "Shared.txt" because letter case is ignored; by plain bytes the capital S
    // would come first. The name that starts with byte 0xc3 stands before "A", so bytes above 127
    // sort ahead of ASCII. "Shared.txt" appears once, in the user folder's spelling.
    EXPECT_EQ(names(),
        (std::vector<std::string>{
            "\xc3\xa9t\xc3\xa9", "A", "b", "Shared.txt", "tracks/t1/terrain.hf"}));
    int i = find_index_entry(&file_index, "Shared.txt");
    ASSERT_GE(i, 0);
    EXPECT_EQ(entry(i)->folder_index, 0);
    EXPECT_EQ(std::string(entry(i)->path), folders.user + "Shared.txt");
    int j = find_index_entry(&file_index, "shared.txt");
    ASSERT_GE(j, 0);
    EXPECT_EQ(entry(j)->folder_index, 0); // the player's own file, in another letter case
    EXPECT_EQ(find_index_entry(&file_index, "zzz"), -1);
    // Folders have no entries of their own, only the files in them.
    EXPECT_EQ(find_index_entry(&file_index, "tracks"), -1);
    char text[256];
    ASSERT_EQ(describe_data_file(i, text, sizeof text), 1);
    EXPECT_EQ(std::string(text), "Shared.txt -> " + folders.user + "Shared.txt");
    // A size of 8 leaves room for seven characters and the terminator, so the text is cut to
    // "Shared." and the call still reports success.
    ASSERT_EQ(describe_data_file(i, text, 8), 1);
    EXPECT_STREQ(text, "Shared.");
    EXPECT_EQ(describe_data_file(-1, text, sizeof text), 0);
    // The count itself is the first index out of range.
    EXPECT_EQ(describe_data_file(file_index.count, text, sizeof text), 0);
}

// Three spellings of one name share the data folder, and an archive offers two of them again. An
// exact spelling must find its own loose file, with folder_index 1, and not the archive member.
TEST(file_index_test, the_exact_letter_case_decides_only_inside_one_folder)
{
    test_folders folders = use_test_folders();
    write_test_file(folders.data + "Tie.txt", "capital");
    write_test_file(folders.data + "tie.txt", "small");
    write_test_file(folders.data + "TIE.TXT", "all capitals");
    write_test_file(folders.data + "Archive.saf", "0 Tie.txt\n0 tie.txt\n-\n");
    ASSERT_EQ(build_file_index(), 1);
    for (const char* name : {"Tie.txt", "tie.txt", "TIE.TXT"}) {
        int i = find_index_entry(&file_index, name);
        ASSERT_GE(i, 0) << name;
        EXPECT_STREQ(entry(i)->name, name);
        EXPECT_EQ(entry(i)->folder_index, 1) << name;
    }
    begin_log_capture();
    // No file has this spelling, so the lookup settles for another one from the same folder and
    // logs a warning. Which of the three it takes is left open here.
    int i = find_index_entry(&file_index, "tIE.txt");
    ASSERT_GE(i, 0);
    EXPECT_EQ(entry(i)->folder_index, 1);
    EXPECT_NE(captured_log().find("Warning: case mismatch on 'tIE.txt'"), std::string::npos);
    end_log_capture();
}

TEST(file_index_test, an_empty_index_finds_nothing)
{
    use_test_folders();
    ASSERT_EQ(build_file_index(), 1);
    EXPECT_EQ(file_index.count, 0);
    EXPECT_EQ(find_index_entry(&file_index, "anything"), -1);
    // An empty list is still a valid array whose first element is the closing null, so callers can
    // loop over it without a special case.
    ASSERT_NE(list_data_files(), nullptr);
    EXPECT_EQ(list_data_files()[0], nullptr);
}

TEST(file_index_test, links_are_followed_and_a_link_back_up_is_walked_no_further)
{
    test_folders folders = use_test_folders();
    std::string elsewhere = temporary_path("elsewhere");
    write_test_file(elsewhere + "/mine/terrain.hf", "h");
    write_test_file(folders.data + "tracks/real/file", "x");
    write_test_file(folders.data + "tracks/real/deep/file", "y");
    // An ASSERT inside the lambda leaves only the lambda; the test itself goes on after a failed
    // link.
    auto link = [](const std::string& target, const std::string& at) {
        ASSERT_EQ(symlink(target.c_str(), at.c_str()), 0) << at;
    };
    link(elsewhere + "/mine", folders.data + "tracks/mine"); // a player's track kept elsewhere
    link(folders.data + "tracks/real", folders.data + "tracks/copy"); // walked under its own name
    link(folders.data + "tracks/real/file", folders.data + "alias");
    link("/nowhere", folders.data + "dangling");
    // Loops: to the search folder itself, to a folder above, to the folder itself.
    link(folders.data, folders.data + "tracks/real/root");
    link(folders.data + "tracks", folders.data + "tracks/real/deep/up");
    link(elsewhere + "/mine", elsewhere + "/mine/self");
    // A link to a file is an entry of its own, so "alias" is listed beside the file it leads to.
    // The dangling link gives nothing, and neither do "tracks/copy" and the loops, because their
    // folders are already walked under another name.
    EXPECT_EQ(names(),
        (std::vector<std::string>{
            "alias", "tracks/mine/terrain.hf", "tracks/real/deep/file", "tracks/real/file"}));
}

// Links that fan out and loop between folders: each real folder is walked once, under its own
// name when it has one in the search folder, else under the first link to it that the walk meets
// (folders in name order, the folder's own folders before the links).
TEST(file_index_test, every_real_folder_is_walked_once_however_many_links_lead_to_it)
{
    test_folders folders = use_test_folders();
    auto link = [](const std::string& target, const std::string& at) {
        ASSERT_EQ(symlink(target.c_str(), at.c_str()), 0) << at;
    };
    // A chain of folders, each with two links to the next and one back to the first: a walk
    // along every path would list the last file 2^12 times.
    constexpr int levels = 12;
    std::vector<std::string> expected;
    for (int k = 0; k <= levels; k++) {
        // Starting at 100 keeps the numbers at three digits, so name order is the same as chain
        // order: f100 to f112.
        std::string f = "f" + std::to_string(100 + k);
        write_test_file(folders.data + f + "/file", "x");
        expected.push_back(f + "/file");
        if (k < levels) {
            std::string next = folders.data + "f" + std::to_string(101 + k);
            link(next, folders.data + f + "/a");
            link(next, folders.data + f + "/b");
        }
        // In f100 itself this link points to the folder that holds it.
        link(folders.data + "f100", folders.data + f + "/back");
    }
    // Folders outside, reached only through links, the same way.
    std::string elsewhere = temporary_path("elsewhere");
    write_test_file(elsewhere + "/e1/file", "y");
    write_test_file(elsewhere + "/e2/file", "z");
    // The two outside folders link to each other, so a walk that enters either one can reach the
    // other and come back.
    link(elsewhere + "/e2", elsewhere + "/e1/to_e2");
    link(elsewhere + "/e1", elsewhere + "/e2/to_e1");
    link(elsewhere + "/e1", folders.data + "f100/z1");
    link(elsewhere + "/e1", folders.data + "f105/y1");
    link(elsewhere + "/e2", folders.data + "f103/x2");
    // e1 is linked from f100 and f105, and f100 comes first. e2 could also be reached through
    // f100/z1/to_e2, but the links in the search folder's own folders are met before those inside
    // a linked folder, so it is listed under f103/x2.
    expected.push_back("f100/z1/file");
    expected.push_back("f103/x2/file");
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(names(), expected);
}

// A file one folder down is kept and one 30 folders down is dropped without failing the build. The
// exact limit lies between and is not fixed here.
TEST(file_index_test, folders_nested_too_deep_are_left_out)
{
    test_folders folders = use_test_folders();
    std::string deep;
    for (int level = 0; level < 30; level++)
        deep += "d/";
    write_test_file(folders.data + "d/shallow", "");
    write_test_file(folders.data + deep + "bottom", "");
    EXPECT_EQ(names(), (std::vector<std::string>{"d/shallow"}));
}

// The data size is given apart from the header, so a case can make an archive shorter than its
// header claims.
std::string archive_text(const std::string& header, size_t data_size)
{
    return header + std::string(data_size, '#');
}

// A header has one line per member, a size and then a name, and ends with a "-" line; the data
// follows. One bad line drops all members of the archive, but the archive stays listed as a file.
TEST(file_index_test, archive_headers_give_members_or_drop_the_archive_with_a_reason)
{
    // "past the end" claims 10 + 20 = 30 bytes where 29 follow. The length limit counts the line
    // without its line end: "1 " and 1020 characters make 1022, which is accepted, and one more is
    // refused. In "separator" a leading blank, a plus sign and a tab are accepted, and blanks
    // inside the name are kept.
    struct Case {
        const char* label;
        std::string archive;
        std::vector<std::string> members; // besides the archive itself
        bool logged;
    } cases[] = {
        {"good", archive_text("12 a//b.txt\n3 c\n-\n", 15), {"a/b.txt", "c"}, false},
        {"separator", archive_text(" +4\tname with spaces\n-\n", 4), {"name with spaces"}, false},
        {"no end line", archive_text("12 a\n", 12), {}, true},
        {"cut line", "12 a", {}, true},
        {"no size", archive_text("x a\n-\n", 1), {}, true},
        {"negative", archive_text("-5 a\n-\n", 5), {}, true},
        {"past the end", archive_text("10 a\n20 b\n-\n", 29), {}, true},
        {"huge", archive_text("99999999999999999999 a\n-\n", 5), {}, true},
        {"line of 1022", archive_text("1 " + std::string(1020, 'n') + "\n-\n", 1),
            {std::string(1020, 'n')}, false},
        {"line of 1023", archive_text("1 " + std::string(1021, 'n') + "\n-\n", 1), {}, true},
    };
    for (const Case& c : cases) {
        test_folders folders = use_test_folders();
        write_test_file(folders.data + "pack.saf", c.archive);
        // Has to begin before names(), because the archive is read, and the reason logged, while
        // the index is built.
        begin_log_capture();
        std::vector<std::string> expected = c.members;
        expected.insert(expected.begin() +
                (expected.empty() || expected[0] < "pack.saf" ? (long)expected.size() : 0),
            "pack.saf");
        std::vector<std::string> got = names();
        // Both lists are sorted the same way, so this test checks which names are present and not
        // their order.
        std::sort(got.begin(), got.end());
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(got, expected) << c.label;
        std::string log = captured_log();
        end_log_capture();
        // Compares in both directions: a good archive must not log the message either.
        EXPECT_EQ(log.find("Ignoring the members of archive") != std::string::npos, c.logged)
            << c.label << log;
    }
}

TEST(file_index_test, members_take_their_offsets_and_folder_after_the_search_folders)
{
    test_folders folders = use_test_folders();
    write_test_file(folders.data + "b.saf", archive_text("2 x\n3 y\n-\n", 5));
    write_test_file(folders.user + "a.saf", archive_text("4 x\n-\n", 4));
    ASSERT_EQ(build_file_index(), 1);
    int x = find_index_entry(&file_index, "x");
    ASSERT_GE(x, 0);
    EXPECT_EQ(entry(x)->folder_index, 2); // a.saf sorts first, so it is archive 0
    // a.saf's header is "4 x\n" and "-\n", 4 + 2 = 6 bytes, and the data of its first member
    // starts right behind it.
    EXPECT_EQ(entry(x)->offset, 6);
    EXPECT_EQ(entry(x)->size, 4);
    int y = find_index_entry(&file_index, "y");
    ASSERT_GE(y, 0);
    EXPECT_EQ(entry(y)->folder_index, 3);
    // b.saf's header takes 4 + 4 + 2 = 10 bytes, and y lies behind the 2 bytes of x.
    EXPECT_EQ(entry(y)->offset, 10 + 2);
    // A member's path is that of its archive; the offset and size say where in it the data lies.
    EXPECT_EQ(std::string(entry(y)->path), folders.data + "b.saf");
    EXPECT_EQ(entry(x + 1)->folder_index, 3); // b.saf's x follows a.saf's
}

} // namespace

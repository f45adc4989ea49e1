/*
 * Drives the stream functions against real files: reading, seeking, writing, numbered backups,
 * renaming and the lookup of names that start with '@'. Tests take a per-user and a data folder
 * from use_test_folders, fill them with loose files or archives, then open names through the code
 * under test and compare contents or return values. The file index is shared state that outlives a
 * single lookup. A test that adds files after the index was built must therefore either reset it,
 * as write_archive does, or be about what a stale index still finds.
 */
#include "resources/stream.h"

#include "resources/data_folders.h"
#include "resources/file_index.h"
#include "support/data_folders_fixture.h"
#include "support/log_capture.h"
#include "tools/saf_writer.h"

#include <cstring>
#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace {

// Reads from the current position to the end. Zero and negative results both stop the loop, so a
// read error looks like a short text here and shows up only in the caller's comparison.
std::string read_all(stream* s, uint32_t piece = 4096)
{
    std::string text;
    std::vector<char> buffer(piece);
    for (;;) {
        int got = stream_read(s, buffer.data(), piece);
        if (got <= 0)
            break;
        // Appending by length keeps NUL bytes, which the write test below relies on.
        text.append(buffer.data(), (size_t)got);
    }
    return text;
}

std::string read_name(const char* name)
{
    stream* s = stream_open(name, "rb");
    if (!s)
        return "<none>";
    std::string text = read_all(s);
    stream_close(s);
    return text;
}

// Builds an archive from name and content pairs. A failed ASSERT leaves only this helper, not the
// calling test, and the index reset is then skipped.
void write_archive(
    const std::string& path, const std::vector<std::pair<std::string, std::string>>& members)
{
    std::vector<saf_member> list;
    // Iterate by reference: the list stores bare pointers into these strings, and pointers into a
    // per-iteration copy would dangle before the archive is written.
    for (auto& m : members)
        list.push_back({m.first.c_str(), m.second.data(), m.second.size()});
    ASSERT_EQ(write_saf_archive(path.c_str(), list.data(), (int)list.size()), 1);
    // Writing opened a stream, which built the index before the archive existed.
    reset_file_index();
}

// Mixes the three kinds of read on one stream, so each must start where the previous one stopped,
// with no private read-ahead.
TEST(stream_test, reads_bytes_lines_and_blocks_with_one_shared_position)
{
    test_folders folders = use_test_folders();
    std::string path = folders.data + "lines.txt";
    write_test_file(path, "first line\nsecond\nthird");
    stream* s = stream_open(path.c_str(), "rb");
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(stream_getc(s), 'f');
    char line[64];
    ASSERT_NE(stream_gets(s, line, sizeof line), nullptr);
    EXPECT_STREQ(line, "irst line\n");
    char six[6];
    EXPECT_EQ(stream_read(s, six, 6), 6);
    EXPECT_EQ(std::string(six, 6), "second");
    // "first line\n" is 11 bytes, taken by the getc and the gets together, and "second" adds 6:
    // 17.
    EXPECT_EQ(s->position, 17u);
    ASSERT_NE(stream_gets(s, line, sizeof line), nullptr);
    EXPECT_STREQ(line, "\n");
    // A last line without a newline is still returned; only the call after it reports the end.
    ASSERT_NE(stream_gets(s, line, sizeof line), nullptr);
    EXPECT_STREQ(line, "third");
    // The end has a different result in each function: null, -1 and 0.
    EXPECT_EQ(stream_gets(s, line, sizeof line), nullptr);
    EXPECT_EQ(stream_getc(s), -1);
    EXPECT_EQ(stream_read(s, six, 6), 0);
    stream_close(s);
}

// The size passed to stream_gets includes the terminating NUL, so size 5 yields at most four
// characters and the rest of the line waits for the next call.
TEST(stream_test, gets_splits_long_lines_and_ignores_sizes_below_two)
{
    test_folders folders = use_test_folders();
    std::string path = folders.data + "long.txt";
    write_test_file(path, "abcdefghij\n");
    stream* s = stream_open(path.c_str(), "rb");
    ASSERT_NE(s, nullptr);
    char buffer[8] = "xxxxxxx";
    // Sizes of zero and below return null and leave the buffer untouched, which its filler of x's
    // makes visible.
    EXPECT_EQ(stream_gets(s, buffer, 0), nullptr);
    EXPECT_EQ(stream_gets(s, buffer, -5), nullptr);
    EXPECT_STREQ(buffer, "xxxxxxx");
    // Size 1 has room for the NUL alone: the call succeeds with an empty string and consumes
    // nothing, so the next read still starts at 'a'.
    ASSERT_EQ(stream_gets(s, buffer, 1), buffer);
    EXPECT_STREQ(buffer, "");
    ASSERT_NE(stream_gets(s, buffer, 5), nullptr);
    EXPECT_STREQ(buffer, "abcd");
    // "efghij\n" is 7 characters and a NUL, an exact fit for 8.
    ASSERT_NE(stream_gets(s, buffer, 8), nullptr);
    EXPECT_STREQ(buffer, "efghij\n");
    stream_close(s);
}

// both.txt exists in three places and only_data.txt in one, so each expected text names the place
// that won: user folder, then data folder, then archive.
TEST(stream_test, at_names_prefer_the_user_folder_and_its_variants_before_archives)
{
    test_folders folders = use_test_folders();
    write_test_file(folders.user + "both.txt", "user");
    write_test_file(folders.data + "both.txt", "data");
    write_test_file(folders.data + "only_data.txt", "data only");
    write_archive(folders.data + "a.saf", {{"both.txt", "member"}, {"member.txt", "in a"}});
    EXPECT_EQ(read_name("@both.txt"), "user");
    EXPECT_EQ(read_name("@only_data.txt"), "data only");
    EXPECT_EQ(read_name("@member.txt"), "in a");
    EXPECT_EQ(read_name("@missing.txt"), "<none>");
}

// Lookup goes archive by archive and tries the name's variants within each. A variant in an
// earlier archive therefore beats the exact name in a later one.
TEST(stream_test, archive_priority_follows_the_archive_order_before_the_variant_order)
{
    test_folders folders = use_test_folders();
    write_archive(folders.data + "a.saf", {{"x", "plain in a"}, {"y.gz", "not gzip"}});
    write_archive(
        folders.data + "b.saf", {{"x.gz", "not gzip"}, {"y", "plain in b"}, {"z", "z in b"}});
    write_archive(folders.data + "c.saf", {{"z", "z in c"}});
    // b.saf holds x.gz, but a.saf comes first and has a plain x.
    EXPECT_EQ(read_name("@x"), "plain in a");
    // y.gz in a.saf wins over y in b.saf; its content is no gzip member, so the open fails.
    EXPECT_EQ(read_name("@y"), "<none>");
    EXPECT_EQ(read_name("@z"), "z in b");
    write_test_file(folders.data + "z", "loose");
    // Without the reset the index would still describe the folder as it was before the loose z was
    // written.
    reset_file_index();
    EXPECT_EQ(read_name("@z"), "loose");
}

// A member behaves like a file of its own: positions count from the member's start, not the
// archive's, and reads stop at its size.
TEST(stream_test, archive_members_end_exactly_at_their_size_and_seek_inside_it)
{
    test_folders folders = use_test_folders();
    write_archive(folders.data + "pack.saf", {{"one", "0123456789"}, {"two", "abcdef"}});
    stream* s = stream_open("@two", "rb");
    ASSERT_NE(s, nullptr);
    char buffer[64];
    // 64 bytes are asked for, but the member has 6.
    EXPECT_EQ(stream_read(s, buffer, 64), 6);
    EXPECT_EQ(std::string(buffer, 6), "abcdef");
    EXPECT_EQ(stream_getc(s), -1);
    // Valid seek targets are offsets inside the member, here 0 to 5; the size itself is refused
    // with 0.
    EXPECT_EQ(stream_seek(s, 6), 0);
    // Seeking back also works after the end was reached: offset 2 of "abcdef" is 'c'.
    ASSERT_EQ(stream_seek(s, 2), 1);
    EXPECT_EQ(stream_getc(s), 'c');
    char line[64];
    ASSERT_NE(stream_gets(s, line, sizeof line), nullptr);
    EXPECT_STREQ(line, "def");
    stream_close(s);
}

// Return values differ by function: stream_printf and stream_write count bytes, while stream_puts
// and stream_putc return 1 for success.
TEST(stream_test, writes_to_at_names_land_in_the_user_folder_with_new_parents)
{
    test_folders folders = use_test_folders();
    stream* s = stream_open("@tracks/new/edinfo", "wb");
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(stream_printf(s, "%d %s\n", 42, "x"), 5);
    EXPECT_EQ(stream_puts(s, "line\n"), 1);
    EXPECT_EQ(stream_putc(s, 'z'), 1);
    EXPECT_EQ(stream_write(s, "\0w", 2), 2);
    stream_close(s);
    // 5 + 5 + 1 + 2 = 13 bytes. The length must be given, because a string built from the literal
    // alone would stop at the NUL after 11.
    EXPECT_EQ(
        read_test_file(folders.user + "tracks/new/edinfo"), std::string("42 x\nline\nz\0w", 13));
    EXPECT_FALSE(std::filesystem::exists(folders.data + "tracks"));
    // The index is built once, yet the new file is found by the direct folder lookup.
    EXPECT_EQ(read_name("@tracks/new/edinfo"), std::string("42 x\nline\nz\0w", 13));
}

// Both folder variables point at a regular file, and no directory can be created beneath a file,
// so the write has nowhere to go.
TEST(stream_test, a_write_fails_when_no_search_folder_can_hold_the_file)
{
    std::string blocker = temporary_path("blocker");
    write_test_file(blocker, "a file where folders should be");
    setenv("XDG_DATA_HOME", blocker.c_str(), 1);
    setenv("ZR_HOME", blocker.c_str(), 1);
    reset_file_index();
    // The folders are reset after the variables change, so that the next lookup works from the new
    // values.
    reset_data_folders();
    EXPECT_EQ(stream_open("@config", "wb"), nullptr);
    use_test_folders();
}

// A leading '~' in the mode saves the existing file as name.~N~ before it is overwritten, with N
// the lowest unused number: 1 and 2 are taken here, so 3.
TEST(stream_test, backup_mode_keeps_the_old_file_under_the_next_free_number)
{
    test_folders folders = use_test_folders();
    std::string path = folders.user + "setup";
    write_test_file(path, "old contents");
    write_test_file(path + ".~1~", "first");
    write_test_file(path + ".~2~", "second");
    stream* s = stream_open("@setup", "~wb");
    ASSERT_NE(s, nullptr);
    stream_puts(s, "new");
    stream_close(s);
    EXPECT_EQ(read_test_file(path), "new");
    EXPECT_EQ(read_test_file(path + ".~1~"), "first");
    EXPECT_EQ(read_test_file(path + ".~2~"), "second");
    EXPECT_EQ(read_test_file(path + ".~3~"), "old contents");
    // Opening alone makes the backup and empties the file, even when nothing is written. A full
    // path is treated like the '@' name above.
    s = stream_open(path.c_str(), "~wb");
    ASSERT_NE(s, nullptr);
    stream_close(s);
    EXPECT_EQ(read_test_file(path + ".~4~"), "new");
    EXPECT_EQ(read_test_file(path), "");
    // A file that does not exist yet needs no backup.
    s = stream_open((folders.user + "fresh").c_str(), "~wb");
    ASSERT_NE(s, nullptr);
    stream_close(s);
    EXPECT_FALSE(std::filesystem::exists(folders.user + "fresh.~1~"));
}

// Numbers run from 1 to 9999. When none is free the open fails before the file is truncated, so
// its contents survive.
TEST(stream_test, backup_mode_refuses_when_every_number_is_taken)
{
    test_folders folders = use_test_folders();
    std::string path = folders.user + "full";
    write_test_file(path, "keep me");
    for (int n = 1; n <= 9999; n++)
        write_test_file(path + ".~" + std::to_string(n) + "~", "");
    EXPECT_EQ(stream_open(path.c_str(), "~wb"), nullptr);
    EXPECT_EQ(read_test_file(path), "keep me");
}

TEST(stream_test, a_large_file_is_copied_whole_into_its_backup)
{
    test_folders folders = use_test_folders();
    std::string path = folders.user + "big";
    // 196625 bytes: three runs of 65536 and 17 left over, so a copy in blocks of that size has to
    // handle a short last one.
    std::string bytes = test_bytes(65536 * 3 + 17);
    write_test_file(path, bytes);
    stream* s = stream_open(path.c_str(), "~wb");
    ASSERT_NE(s, nullptr);
    stream_close(s);
    EXPECT_EQ(read_test_file(path + ".~1~"), bytes);
}

TEST(stream_test, names_from_outside_cannot_leave_the_search_folders)
{
    test_folders folders = use_test_folders();
    write_test_file(folders.user + "../secret", "secret");
    write_test_file(folders.user + "ok..name", "fine");
    EXPECT_EQ(read_name("@../secret"), "<none>");
    EXPECT_EQ(read_name("@sub/../../secret"), "<none>");
    EXPECT_EQ(stream_open("@../written", "wb"), nullptr);
    EXPECT_FALSE(std::filesystem::exists(folders.user + "../written"));
    EXPECT_EQ(read_name("@ok..name"), "fine");
    // The source is a valid name, so the 0 is due to the target.
    EXPECT_EQ(rename_file("@ok..name", "@../moved"), 0);
}

// Only regular files may be opened. A plain blocking open of a FIFO for reading waits until a
// writer appears, so without the refusal this test would hang instead of failing.
TEST(stream_test, devices_fifos_and_folders_are_refused)
{
    test_folders folders = use_test_folders();
    std::string fifo = folders.user + "fifo";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    std::filesystem::create_directories(folders.user + "folder");
    EXPECT_EQ(stream_open("/dev/null", "rb"), nullptr);
    EXPECT_EQ(stream_open("/dev/zero", "wb"), nullptr);
    EXPECT_EQ(stream_open(fifo.c_str(), "rb"), nullptr);
    EXPECT_EQ(stream_open("@fifo", "rb"), nullptr);
    EXPECT_EQ(stream_open("@folder", "rb"), nullptr);
}

TEST(stream_test, paths_too_long_are_refused_not_cut)
{
    test_folders folders = use_test_folders();
    std::string name;
    // Ends at 110 repeats of ten characters, 1100 in all; "file" makes it 1104.
    while (name.size() < 1100)
        name += "abcdefghi/";
    name += "file";
    // The first 1023 characters are what a 1024-byte buffer would keep, so a file of this name
    // would betray silent truncation.
    std::string cut = (folders.user + name).substr(0, 1023);
    // With an error code, exists reports an overlong path as false instead of throwing.
    std::error_code error;
    EXPECT_EQ(stream_open(("@" + name).c_str(), "wb"), nullptr);
    EXPECT_FALSE(std::filesystem::exists(cut, error));
    EXPECT_EQ(stream_open((folders.user + name).c_str(), "wb"), nullptr);
    // Not even the first parent folder may be left behind by the refused open.
    EXPECT_FALSE(std::filesystem::exists(folders.user + "abcdefghi", error));
}

// The index is built while the file has 4 bytes, then the file grows to 28. Reading all 28 shows
// that a size noted at indexing time does not limit the read.
TEST(stream_test, a_loose_file_found_through_the_index_is_read_to_its_current_end)
{
    test_folders folders = use_test_folders();
    write_test_file(folders.data + "Tracks/Hill/Desc", "Hill");
    begin_log_capture();
    ASSERT_EQ(build_file_index(), 1);
    write_test_file(folders.data + "Tracks/Hill/Desc", "Hill Climb, rewritten longer");
    // Another letter case misses the direct lookup and reaches the index.
    EXPECT_EQ(read_name("@tracks/hill/desc"), "Hill Climb, rewritten longer");
    EXPECT_NE(
        captured_log().find("Warning: case mismatch on 'tracks/hill/desc'"), std::string::npos);
    end_log_capture();
}

// One order for every read, whatever the letter case: the per-user folder first, inside a
// folder the exact name first, the archives last.
TEST(stream_test, the_user_folder_wins_in_any_letter_case)
{
    // One row per arrangement of files. The two holds columns concern loose files only, which is
    // why the last row expects 0 and 0 although the read finds the archive member.
    struct Case {
        const char* what;
        std::vector<std::pair<std::string, std::string>> user, data; // name, content
        const char* read;
        int user_holds, data_holds; // search_folder_holds of the name
    } cases[] = {
        {"the player's file in another case", {{"t/Statues", "user"}}, {{"t/statues", "data"}},
            "user", 1, 1},
        {"the player's folder in another case", {{"T/statues", "user"}}, {{"t/statues", "data"}},
            "user", 1, 1},
        {"the player's exact name", {{"t/statues", "user"}}, {{"t/Statues", "data"}}, "user", 1, 1},
        {"the exact name inside one folder", {{"t/statues", "exact"}, {"t/Statues", "other"}}, {},
            "exact", 1, 0},
        {"the data folder's exact name", {{"u/x", "user"}},
            {{"t/statues", "data"}, {"t/Statues", "x"}}, "data", 0, 1},
        {"the data folder in another case", {}, {{"t/Statues", "data"}}, "data", 0, 1},
        {"a loose file before an archive member", {{"T/STATUES", "user"}}, {}, "user", 1, 0},
        {"the archive member last", {}, {}, "member", 0, 0},
    };
    for (const Case& c : cases) {
        // Fresh folders for each row, so files of an earlier row cannot win the lookup.
        test_folders folders = use_test_folders();
        for (auto& [name, text] : c.user)
            write_test_file(folders.user + name, text);
        for (auto& [name, text] : c.data)
            write_test_file(folders.data + name, text);
        // Written after the loose files because this also resets the index, which the next lookup
        // then builds with everything in place.
        write_archive(folders.data + "a.saf", {{"t/statues", "member"}});
        EXPECT_EQ(read_name("@t/statues"), c.read) << c.what;
        // The second argument picks the folder: 0 is the per-user one, 1 the data folder.
        EXPECT_EQ(search_folder_holds("@t/statues", 0), c.user_holds) << c.what;
        EXPECT_EQ(search_folder_holds("@t/statues", 1), c.data_holds) << c.what;
    }
}

// Files made after the index was built count in any letter case, as the index built at the next
// start will fold them in; a folder of the name does not.
TEST(stream_test, a_folder_holds_the_files_made_since_the_index_in_any_letter_case)
{
    test_folders folders = use_test_folders();
    write_test_file(folders.data + "t/other", "data");
    EXPECT_EQ(read_name("@t/other"), "data"); // the index is built
    // Names match with or without the .gz and .gz.scram endings. The empty rows are near misses: a
    // folder called statues, a longer name, and the right name in another folder.
    struct Case {
        const char* made; // in the per-user folder
        std::vector<std::string> found;
    } cases[] = {
        {"t/STATUES", {"t/STATUES"}},
        {"t/Statues.GZ", {"t/Statues.GZ"}},
        {"t/statues.gz.scram", {"t/statues.gz.scram"}},
        {"t/statues/inside", {}},
        {"t/statues2", {}},
        {"u/statues", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.made);
        // Clears the previous row's file, which would otherwise be found again.
        std::filesystem::remove_all(folders.user + "t");
        std::filesystem::remove_all(folders.user + "u");
        write_test_file(folders.user + c.made, "user");
        std::vector<std::string> found;
        for (const std::string& name : c.found)
            found.push_back(folders.user + name);
        // Results are full paths in the spelling found on disk, not the one asked for.
        EXPECT_EQ(search_folder_files("@t/statues", 0), found);
        EXPECT_EQ(search_folder_holds("@t/statues", 0), !found.empty());
        EXPECT_EQ(search_folder_holds("@t/statues", 1), 0);
    }
}

// Covers a replaced target, a missing source that must leave the target alone, and a file renamed
// onto itself.
TEST(stream_test, rename_replaces_the_target_and_keeps_it_when_the_rename_fails)
{
    test_folders folders = use_test_folders();
    write_test_file(folders.user + "a", "from a");
    write_test_file(folders.user + "b", "old b");
    EXPECT_EQ(rename_file("@a", "@b"), 1);
    EXPECT_EQ(read_test_file(folders.user + "b"), "from a");
    EXPECT_FALSE(std::filesystem::exists(folders.user + "a"));
    EXPECT_EQ(rename_file("@missing", "@b"), 0);
    EXPECT_EQ(read_test_file(folders.user + "b"), "from a");
    EXPECT_EQ(rename_file("@b", "@b"), 1);
    // "./b" is the same file under a different string, so it must count as a rename onto itself
    // and keep the contents.
    EXPECT_EQ(rename_file((folders.user + "b").c_str(), (folders.user + "./b").c_str()), 1);
    EXPECT_EQ(read_test_file(folders.user + "b"), "from a");
}

} // namespace

// Line files: written and read back unchanged, statistics kept in range, files that do not fit
// the track ignored, hostile files keeping only whole lines, failed writes keeping the old file,
// and the restart's save-and-empty.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "platform/log.h"
#include "race/line_files.h"
#include "race/line_library.h"
#include "resources/start_settings.h"
#include "support/file_fixture.h"
#include "support/hostile_bytes.h"
#include "support/line_fixture.h"
#include "support/log_capture.h"
#include "terrain/track_loader.h"

namespace {

// One record of a line file: the nine numbers, then count samples along a line.
std::string record(const std::string& head, int count)
{
    std::string text = head + "\n";
    for (int i = 0; i < count; i++)
        text += "[" + std::to_string(i) + ".500000 1.250000 -" + std::to_string(2 * i) +
            ".000000] 30.000000 0.125000\n";
    return text;
}

std::string good_record(int count)
{
    return record(std::to_string(count) + " 400 900 0 1000000 1000000 0 0 0", count);
}

class line_files : public line_library_test {
  protected:
    void SetUp() override
    {
        line_library_test::SetUp();
        make_library(2, 1);
    }
    void TearDown() override
    {
        debug_level = 0;
        line_library_test::TearDown();
    }
    // The track's seed file in the game-data folder.
    void put_seed(const std::string& text)
    {
        write_test_file(folders.data + "t/lines_novice", text);
    }
    std::string user_file() const { return folders.user + "t/lines_novice"; }
    static int filled(int segment)
    {
        int n = 0;
        for (int i = 0; i < line_slots_per_segment; i++)
            n += line_block(segment)[i].count > 0;
        return n;
    }
    void fill_some_lines()
    {
        // Gaps between the lines of segment 0, an empty segment 1, an airborne stretch in 2.
        put_line(&line_block(0)[0], arc_samples(100, 0, 60, 7, 44.25f), 900, 6, 5000, 2);
        put_line(&line_block(0)[2], arc_samples(103.5f, 1, 61, 5, 38.0625f), 850);
        put_line(&line_block(0)[5], straight_samples(-12.5f, 7, 40, -81.75f, 9), 1200, 0, 0, 3);
        std::vector<line_sample> jump = arc_samples(98, 180, 300, 12, 51.5f);
        for (int i = 4; i < 7; i++) {
            jump[i].speed = -jump[i].speed;
            jump[i].pitch = 0.3125f * (i - 5);
            jump[i].y = 3.5f + i;
        }
        put_line(&line_block(2)[0], jump, 2000, 7000, 7000 * 1700, 1);
        line_block(0)[0].own_minimum = 410;
        line_block(0)[0].two_segment_minimum = 777;
        line_block(0)[0].own_sum = 2600;
    }
};

TEST_F(line_files, WrittenReadAndWrittenAgainByteForByte)
{
    fill_some_lines();
    line_learning = 1;
    write_line_file("lines_novice");
    std::string first = read_test_file(user_file());
    ASSERT_EQ(first.rfind("ct03 3\n3\n7 450 900 6 410 777 2600 5000 2\n[100.000000 0.000000 "
                          "0.000000] 44.250000 0.000000\n",
                  0),
        0u)
        << first;

    line_learning = 0;
    clear_line_library();
    EXPECT_EQ(filled(0) + filled(2), 0);
    line_id_counter = 0;
    load_line_file(0);
    EXPECT_EQ(line_skill, 0);
    // Lines move up into slots 0 to n - 1 and take new, increasing ids.
    ASSERT_EQ(filled(0), 3);
    EXPECT_EQ(filled(1), 0);
    ASSERT_EQ(filled(2), 1);
    EXPECT_EQ(line_block(0)[0].id, 1);
    EXPECT_EQ(line_block(0)[2].id, 3);
    EXPECT_EQ(line_block(2)[0].id, 4);
    EXPECT_EQ(line_block(0)[1].count, 5);
    EXPECT_EQ(line_block(0)[2].fails, 3);
    EXPECT_LT(line_block(2)[0].samples[5].speed, 0);

    std::string again = temporary_path("again");
    ASSERT_EQ(write_line_library(again.c_str()), 1);
    EXPECT_EQ(read_test_file(again), first);
}

TEST_F(line_files, StatisticsAreHalvedIntoRangeKeepingTheAverages)
{
    struct Case {
        const char* name;
        const char* stats; // tests, own min, two min, own sum, two sum, fails
        int tests, own_sum, two_segment_sum, fails;
    } cases[] = {
        {"many tests", "200000 300 500 60000000 100000000 1000", 50000, 15000000, 25000000, 250},
        {"a long sum", "2 300 500 600 200000001 0", 1, 300, 100000000, 0},
        {"many fails", "1 300 500 300 500 70000", 1, 300, 500, 35000},
        {"one test and a huge sum", "1 300 500 300 300000000 0", 1, 300, 100000000, 0},
        {"negative fails", "3 300 500 900 1500 -5", 3, 900, 1500, 0},
        {"negative tests and sums", "-3 300 500 -900 -1500 2", 0, 0, 0, 2},
    };
    for (const Case& c : cases) {
        clear_line_library();
        put_seed("ct03 3\n1\n" + record(std::string("2 400 900 ") + c.stats, 2) + "0\n0\n");
        load_line_file(0);
        const line_slot& slot = line_block(0)[0];
        ASSERT_EQ(slot.count, 2) << c.name;
        EXPECT_EQ(slot.tests, c.tests) << c.name;
        EXPECT_EQ(slot.own_sum, c.own_sum) << c.name;
        EXPECT_EQ(slot.two_segment_sum, c.two_segment_sum) << c.name;
        EXPECT_EQ(slot.fails, c.fails) << c.name;
        EXPECT_GE(line_slot_score(&slot), 0) << c.name;
    }
}

TEST_F(line_files, FilesThatDoNotFitTheTrackAreIgnored)
{
    const std::string body = "1\n" + good_record(3) + "1\n" + good_record(2) + "0\n";
    struct Case {
        const char* name;
        std::string text;
        int lines;
    } cases[] = {
        {"as written", "ct03 3\n" + body, 2},
        {"gates edited since", "ct03 4\n" + body + "0\n", 0},
        {"fewer segments", "ct03 2\n" + body, 0},
        {"another magic", "ct02 3\n" + body, 0},
        {"no number", "ct03 x\n" + body, 0},
        {"an empty file", "", 0},
    };
    for (const Case& c : cases) {
        clear_line_library();
        put_seed(c.text);
        load_line_file(0);
        EXPECT_EQ(filled(0) + filled(1) + filled(2), c.lines) << c.name;
    }
}

TEST_F(line_files, RecordsBeyondTheBlockAreReadAndDropped)
{
    std::string text = "ct03 3\n50\n";
    for (int i = 0; i < 50; i++)
        text += good_record(2 + i % 3);
    put_seed(text + "1\n" + good_record(7) + "0\n");
    debug_level = 1;
    begin_log_capture();
    load_line_file(0);
    std::string log = captured_log();
    end_log_capture();
    EXPECT_EQ(filled(0), 45);
    EXPECT_EQ(line_block(0)[44].count, 2 + 44 % 3);
    // The dropped records were read through, so the next segment reads in step.
    ASSERT_EQ(filled(1), 1);
    EXPECT_EQ(line_block(1)[0].count, 7);
    EXPECT_EQ(line_block(1)[0].id, 46);
    EXPECT_NE(log.find("0: 50\n"), std::string::npos) << log;
    EXPECT_NE(log.find("1: 1\n"), std::string::npos) << log;
}

// Every line kept is whole and in range, lines fill each block from slot 0, and all of them
// together fit in the file's bytes.
void expect_whole_lines(size_t file_bytes)
{
    std::set<int> ids;
    size_t samples = 0;
    for (int s = 0; s < line_segment_count; s++) {
        bool gap = false;
        for (int i = 0; i < line_slots_per_segment; i++) {
            const line_slot& slot = line_block(s)[i];
            if (slot.count == 0) {
                ASSERT_EQ(slot.samples, nullptr);
                ASSERT_EQ(slot.id, 0);
                gap = true;
                continue;
            }
            ASSERT_FALSE(gap) << s << " " << i;
            ASSERT_NE(slot.samples, nullptr);
            ASSERT_GT(slot.count, 0);
            for (int k = 0; k < slot.count; k++) {
                const line_sample& p = slot.samples[k];
                ASSERT_TRUE(std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z) &&
                    std::isfinite(p.speed) && std::isfinite(p.pitch));
            }
            ASSERT_TRUE(slot.tests >= 0 && slot.tests <= 65535);
            ASSERT_TRUE(slot.fails >= 0 && slot.fails <= 65535);
            ASSERT_TRUE(slot.own_sum >= 0 && slot.own_sum <= 100000000);
            ASSERT_TRUE(slot.two_segment_sum >= 0 && slot.two_segment_sum <= 100000000);
            ASSERT_GE(line_slot_score(&slot), 0);
            ASSERT_TRUE(ids.insert(slot.id).second);
            samples += (size_t)slot.count;
        }
    }
    // "[0 0 0]0 0" is the shortest sample record.
    ASSERT_LE(samples * 10, file_bytes);
}

TEST_F(line_files, HostileFilesKeepOnlyWholeLines)
{
    const std::string head = "ct03 3\n";
    const std::string rest = "1\n" + good_record(4) + "0\n";
    struct Case {
        const char* name;
        std::string text;
        int lines, next_lines; // kept in segments 0 and 1
    } cases[] = {
        {"segment count -1", "ct03 -1\n2\n" + good_record(2) + good_record(2) + rest, 0, 0},
        {"segment count 0", "ct03 0\n2\n" + good_record(2) + good_record(2) + rest, 0, 0},
        {"segment count 2^31-1", "ct03 2147483647\n2\n" + good_record(2) + rest, 0, 0},
        {"line count -1", head + "-1\n" + good_record(2) + rest, 0, 0},
        {"line count 0", head + "0\n1\n" + good_record(2) + "0\n", 0, 1},
        {"line count 2^31-1", head + "2147483647\n" + good_record(2) + good_record(3) + rest, 0, 0},
        // Reading stops at the first record that fails: nothing after it is taken.
        {"line count 65536", head + "65536\n" + good_record(2) + good_record(3) + rest, 2, 0},
        {"sample count -1",
            head + "3\n" + good_record(2) + record("-1 4 9 0 0 0 0 0 0", 1) + good_record(2) + rest,
            1, 0},
        {"sample count 0", head + "2\n" + good_record(2) + record("0 4 9 0 0 0 0 0 0", 0) + rest, 1,
            0},
        {"sample count 2^31-1",
            head + "2\n" + good_record(2) + record("2147483647 4 9 0 0 0 0 0 0", 3) + rest, 1, 0},
        {"1e999",
            head + "2\n" + good_record(2) + "2 4 9 0 0 0 0 0 0\n[1 2 3] 1e999 0\n[1 2 3] 4 0\n" +
                rest,
            1, 0},
        {"nan",
            head + "2\n" + good_record(2) + "2 4 9 0 0 0 0 0 0\n[1 nan 3] 1 0\n[1 2 3] 4 0\n" +
                rest,
            1, 0},
        {"a cut record", head + "2\n" + good_record(3) + "5 4 9 0 0 0 0 0 0\n[1 2 3] 4 0\n[1 2", 1,
            0},
        {"a cut head", head + "2\n" + good_record(3) + "5 4 9 0 0", 1, 0},
        {"fails -5", head + "1\n" + record("2 4 9 5 4 9 20 45 -5", 2) + rest, 1, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        clear_line_library();
        put_seed(c.text);
        load_line_file(0);
        EXPECT_EQ(filled(0), c.lines);
        EXPECT_EQ(filled(1), c.next_lines);
        expect_whole_lines(c.text.size());
    }
    EXPECT_EQ(line_block(0)[0].fails, 0);
    EXPECT_EQ(line_slot_score(&line_block(0)[0]), 9);

    // Seeded mutations of a written library.
    clear_line_library();
    fill_some_lines();
    for (int i = 0; i < 4; i++)
        put_line(
            &line_block(1)[i], arc_samples(80.0f + i, 30, 170, 6 + i, 25), 700 + i, i, i * 700, 1);
    std::string valid = temporary_path("valid");
    ASSERT_EQ(write_line_library(valid.c_str()), 1);
    std::vector<std::string> variants = hostile_variants(read_test_file(valid), 26, 400, true);
    for (size_t k = 0; k < variants.size(); k++) {
        SCOPED_TRACE(k);
        clear_line_library();
        put_seed(variants[k]);
        load_line_file(0);
        expect_whole_lines(variants[k].size());
        if (HasFatalFailure())
            return;
    }
}

TEST_F(line_files, AFailedWriteKeepsTheOldFile)
{
    fill_some_lines();
    line_learning = 1;
    write_line_file("lines_novice");
    std::string old = read_test_file(user_file());
    ASSERT_FALSE(old.empty());
    for (int i = 0; i < line_slots_per_segment; i++)
        put_line(&line_block(1)[i], arc_samples(60, 0, 90, 40, 20), 500);
    const std::set<std::string> only_the_file = {"lines_novice"};

    // A full disk: the file can be begun but not filled.
    with_file_size_limit(4096, [] { write_line_file("lines_novice"); });
    EXPECT_EQ(read_test_file(user_file()), old);
    EXPECT_EQ(names_in(folders.user + "t"), only_the_file);

    // No folder takes the file: a folder where the per-user temporary goes, a file where the
    // game-data track folder should be. (The tests run as root, so permissions refuse nothing.)
    std::filesystem::create_directories(user_file() + ".new");
    write_test_file(folders.data + "t", "not a folder");
    EXPECT_EQ(write_line_library("@t/lines_novice"), 0);
    EXPECT_EQ(read_test_file(user_file()), old);
}

TEST_F(line_files, ClearingWritesBackWhileLearningAndLearntLinesOverrideTheSeeds)
{
    const std::string seed = "ct03 3\n1\n" + good_record(3) + "0\n0\n";
    put_seed(seed);
    load_line_file(0);
    ASSERT_EQ(filled(0), 1);

    // Not learning: emptied, nothing written.
    clear_line_library();
    EXPECT_EQ(filled(0), 0);
    EXPECT_FALSE(file_exists(user_file()));
    EXPECT_EQ(line_skill, 0);

    // Learning: written back under the skill's name, into the per-user folder.
    load_line_file(0);
    put_line(&line_block(1)[0], arc_samples(50, 0, 45, 4, 20), 640);
    line_learning = 1;
    clear_line_library();
    EXPECT_EQ(filled(0) + filled(1), 0);
    EXPECT_EQ(read_test_file(folders.data + "t/lines_novice"), seed);
    load_line_file(0);
    EXPECT_EQ(filled(0), 1);
    EXPECT_EQ(filled(1), 1);

    // Another skill reads its own file and is written back under its own name.
    load_line_file(2);
    EXPECT_EQ(line_skill, 2);
    clear_line_library();
    EXPECT_TRUE(file_exists(folders.user + "t/lines_expert"));
    EXPECT_FALSE(file_exists(folders.user + "t/lines_amateur"));
}

TEST_F(line_files, NothingHappensWithoutATrackOrALibrary)
{
    put_line(&line_block(0)[0], arc_samples(50, 0, 45, 4, 20), 640);
    line_learning = 1;
    line_skill = 1;
    // After a failed track load there is no track folder.
    track_folder = nullptr;
    clear_line_library();
    load_line_file(0);
    EXPECT_EQ(filled(0), 1);
    EXPECT_EQ(line_skill, 1);

    track_folder = "t";
    free_line_library();
    clear_line_library();
    load_line_file(2);
    write_line_file("lines_novice");
    EXPECT_EQ(line_skill, 1);
    EXPECT_FALSE(file_exists(folders.user + "t/lines_amateur"));
    EXPECT_FALSE(file_exists(folders.user + "t/lines_novice"));
}

} // namespace

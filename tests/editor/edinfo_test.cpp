// The edinfo file: saved into the per-user folder and read back within the six decimals of
// "%f", line by line rules for what is read and what is skipped, and hostile files (numbers
// that are not finite or far too large, falling distances, a million lines, random bytes)
// that load into sound, bounded profiles.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "editor/edinfo.h"
#include "editor/editor.h"
#include "editor/gradient_editing.h"
#include "editor/gradients.h"
#include "support/editor_fixture.h"
#include "support/hostile_bytes.h"
#include "support/log_capture.h"
#include "support/texture_fixture.h"

namespace {

// No bounds check: i must be below editor.gradients.count. Loading replaces the gradients, so
// fetch the pointer again after each start_editor.
gradient* gradient_at(int i) { return static_cast<gradient*>(editor.gradients.items) + i; }

// The editor's gradients in a short canonical text: "(x0 z0 x1 z1: type distance/height ...)".
std::string describe_gradients()
{
    // Each point is written as its segment letter, then distance/height, so a curve point at
    // distance 0 and height 5 reads " C0/5". %g keeps six significant digits, which suits the
    // short numbers of the table but would hide the small rounding errors that the round-trip test
    // measures with its own comparison.
    std::string text;
    for (int i = 0; i < editor.gradients.count; i++) {
        const gradient* g = gradient_at(i);
        char part[200];
        snprintf(part, sizeof part, "(%g %g %g %g:", g->x0, g->z0, g->x1, g->z1);
        text += part;
        for (int k = 0; k < profile_point_count(g); k++) {
            const profile_point& p = profile_points(g)[k];
            snprintf(part, sizeof part, " %c%g/%g", segment_types(g)[k] ? 'C' : 'L', p.distance,
                p.height);
            text += part;
        }
        text += ")";
    }
    return text;
}

// Runs the editor's real start-up and save against files in the test folders. A test can call load
// repeatedly, because each start replaces the gradients of the one before.
class edinfo_test : public editor_test {
  protected:
    // Starts the editor on the track with this edinfo in the game-data folder.
    void load(const std::string& text)
    {
        put("t/edinfo", text);
        start_editor();
    }
};

TEST_F(edinfo_test, MissingFileLeavesNoGradients)
{
    start_editor();
    EXPECT_EQ(editor.gradients.count, 0);
    // -1 stands for no current gradient. A track without the file is a normal case, so the status
    // stays OK.
    EXPECT_EQ(editor.current_gradient, -1);
    EXPECT_STREQ(editor.status_text, "OK");
}

TEST_F(edinfo_test, SavedGradientsComeBackWithinSixDecimals)
{
    start_editor();
    // The values are picked to need rounding at the sixth decimal, and include negative and very
    // small ones. 99.99999f is really about 99.9999924 as a float, which is why the file shows
    // 99.999992.
    add_gradient(12.3456789f, -0.000123f, 250.5f, 99.99999f);
    append_profile_point(current_gradient_record(), 0, 0.1234567f, segment_curve);
    append_profile_point(current_gradient_record(), 7.0000005f, -3.25f, segment_line);
    append_profile_point(current_gradient_record(), 188.88889f, 1000.0f / 3, segment_curve);
    new_gradient(1, 2);
    add_gradient(-5, -6, -5, -6); // no points
    std::vector<gradient> before;
    for (int i = 0; i < editor.gradients.count; i++)
        before.push_back(*gradient_at(i));

    ASSERT_EQ(save_edinfo(), 1);
    // It lands in the per-user folder, alone.
    std::set<std::string> names;
    // Listing the whole folder also catches anything a save leaves beside the file.
    for (const auto& entry : std::filesystem::directory_iterator(folders.user + "t"))
        names.insert(entry.path().filename().string());
    EXPECT_EQ(names, std::set<std::string>{"edinfo"});
    std::string text = read_test_file(folders.user + "t/edinfo");
    EXPECT_EQ(text.substr(0, text.find('\n') + 1),
        "add_gradient 12.345679 -0.000123 250.500000 99.999992\n");

    // Read back: within half a unit of the sixth decimal plus the float's own rounding.
    auto close = [](float a, float b) { return fabsf(a - b) <= 5e-7f + fabsf(a) * 1.2e-7f; };
    // Points and types are copied out now, because the second start_editor replaces the editor's
    // gradients and these copies are what the loaded ones are compared with.
    std::vector<std::vector<profile_point>> points;
    std::vector<std::string> types;
    for (const gradient& g : before) {
        points.emplace_back(profile_points(&g), profile_points(&g) + profile_point_count(&g));
        // The length is passed explicitly because a line segment's type is a zero byte, which
        // would otherwise end the string early.
        types.emplace_back((const char*)segment_types(&g), profile_point_count(&g));
    }
    start_editor();
    ASSERT_EQ(editor.gradients.count, (int)before.size());
    EXPECT_EQ(editor.current_gradient, editor.gradients.count - 1);
    for (int i = 0; i < editor.gradients.count; i++) {
        const gradient* g = gradient_at(i);
        // The tolerance has a fixed part for the decimals and a relative part for the float. For
        // example, the height 0.1234567 is saved as 0.123457, an error of 3e-7 that is within
        // 5e-7.
        EXPECT_TRUE(close(g->x0, before[i].x0) && close(g->z0, before[i].z0) &&
            close(g->x1, before[i].x1) && close(g->z1, before[i].z1))
            << i;
        ASSERT_EQ(profile_point_count(g), (int)points[i].size());
        EXPECT_EQ(std::string((const char*)segment_types(g), profile_point_count(g)), types[i]);
        for (int k = 0; k < profile_point_count(g); k++) {
            EXPECT_TRUE(close(profile_points(g)[k].distance, points[i][k].distance)) << i << k;
            EXPECT_TRUE(close(profile_points(g)[k].height, points[i][k].height)) << i << k;
        }
    }
    // Saving what was read writes the same text.
    ASSERT_EQ(save_edinfo(), 1);
    EXPECT_EQ(read_test_file(folders.user + "t/edinfo"), text);
}

TEST_F(edinfo_test, LinesAreReadByTheirKeywordAndFields)
{
    // Each case is a whole file and the gradients it must leave. Bad lines are dropped one at a
    // time and reading goes on, with one exception: points after a dropped gradient are dropped
    // too, rather than joining the gradient before it. Distances are compared with the last point
    // kept, not the last line read: after 0 and 10, the 5 is dropped and the second 10 is still
    // not above 10, so 11 is the next one in. 1e39 is beyond a float's range and counts as not
    // finite.
    struct line_case {
        const char* what;
        const char* text;
        const char* gradients;
    } cases[] = {
        {"empty", "", ""},
        {"a gradient without points", "add_gradient 1 2 3 4\n", "(1 2 3 4:)"},
        {"blanks before the keyword", " \t add_gradient 1 2 3 4\n  add_point 1 0 5\n",
            "(1 2 3 4: C0/5)"},
        {"a letter after the keyword", "add_gradientx 1 2 3 4\n", ""},
        {"a digit after the keyword", "add_gradient1 2 3 4 5\n", ""},
        {"a field missing", "add_gradient 1 2 3\n", ""},
        {"text after the last field", "add_gradient 1 2 3 4 and more\n", "(1 2 3 4:)"},
        {"other lines", "# notes\nadd_gradients 1 2 3 4\nadd_gradient 0 0 1 1", "(0 0 1 1:)"},
        {"a point before any gradient", "add_point 1 0 0\nadd_gradient 0 0 1 1\n", "(0 0 1 1:)"},
        {"segment types other than 1 are Line",
            "add_gradient 0 0 9 9\nadd_point 2 0 1\nadd_point -7 1 1\nadd_point 1 2 1\n"
            "add_point 99999999999999999999 3 1\n",
            "(0 0 9 9: L0/1 L1/1 C2/1 L3/1)"},
        {"an incomplete point", "add_gradient 0 0 9 9\nadd_point 1 0\nadd_point x 0 0\n",
            "(0 0 9 9:)"},
        {"points go to the latest gradient",
            "add_gradient 0 0 1 1\nadd_point 0 0 1\nadd_gradient 2 2 3 3\nadd_point 1 0 2\n",
            "(0 0 1 1: L0/1)(2 2 3 3: C0/2)"},
        {"carriage returns", "add_gradient 0 0 1 1\r\nadd_point 1 0 2\r\n", "(0 0 1 1: C0/2)"},
        {"numbers that are not finite",
            "add_gradient nan 0 1 1\nadd_gradient 0 inf 1 1\nadd_gradient 0 0 1e39 1\n"
            "add_gradient 0 0 1 1\nadd_point 0 nan 1\nadd_point 0 0 -inf\n",
            "(0 0 1 1:)"},
        {"numbers beyond four world sizes (1024)",
            "add_gradient 0 0 1025 0\nadd_gradient 0 0 1024 -1024\nadd_point 0 2000 0\n"
            "add_point 0 0 -1024\n",
            "(0 0 1024 -1024: L0/-1024)"},
        {"points of a dropped gradient go with it",
            "add_gradient 0 0 1 1\nadd_point 0 0 0\nadd_gradient nan 0 1 1\nadd_point 0 5 5\n",
            "(0 0 1 1: L0/0)"},
        {"distances not above the one before",
            "add_gradient 0 0 1 1\nadd_point 0 0 0\nadd_point 0 10 1\nadd_point 0 5 2\n"
            "add_point 0 10 3\nadd_point 0 11 4\n",
            "(0 0 1 1: L0/0 L10/1 L11/4)"},
    };
    for (const line_case& c : cases) {
        load(c.text);
        EXPECT_EQ(describe_gradients(), c.gradients) << c.what;
    }
}

TEST_F(edinfo_test, DroppedLinesAreLoggedInBoundedNumber)
{
    std::string text = "add_gradient 0 0 1 1\n";
    for (int i = 0; i < 20; i++)
        text += "add_point 0 nan 0\n";
    begin_log_capture();
    load(text);
    std::string log = captured_log();
    end_log_capture();
    EXPECT_NE(log.find("edinfo line 2: point not finite or beyond the world, dropped\n"),
        std::string::npos)
        << log;
    // Eight drops are reported one by one and the rest as a sum: 20 - 8 = 12.
    EXPECT_NE(log.find("edinfo: 12 more lines dropped\n"), std::string::npos) << log;
    size_t lines = 0;
    for (size_t at = log.find("edinfo"); at != std::string::npos; at = log.find("edinfo", at + 1))
        lines++;
    // Eight single messages and the closing sum make nine. Each names edinfo once, so counting the
    // word counts the messages, and a huge bad file cannot flood the log.
    EXPECT_EQ(lines, 9u) << log;
}

TEST_F(edinfo_test, HostileFilesLoadIntoSoundBoundedProfiles)
{
    // Both keywords, both segment types and fractional numbers appear here, so the damaged
    // variants made from it reach each kind of line.
    std::string valid = "add_gradient 10 20 110 20\nadd_point 0 0 0\nadd_point 1 24 6\n"
                        "add_point 0 60 6.5\nadd_point 1 90 0\nadd_gradient 5 5 6 6\n"
                        "add_point 1 0 1\nadd_point 0 0.5 2\n";
    std::vector<std::string> files = hostile_variants(valid, 28, 40, true);
    files.push_back("add_gradient 0 0 1 1\nadd_point 0 NaN 0\nadd_point 0 1 nan\n");
    files.push_back("add_gradient 0 0 1e39 1\nadd_point 0 1e39 0\nadd_point 0 1 -1e39\n");
    files.push_back("add_gradient 0 0 1 1\nadd_point 0 5 0\nadd_point 0 4 0\nadd_point 0 -9 0\n");
    files.push_back(test_bytes(1 << 16, 28));
    std::string gradients, points = "add_gradient 0 0 1 1\n";
    // The distances rise by 0.01 so that no point is dropped for its order. They pass the range
    // limit of 1024 after i = 102400, so max_profile_points has to be reached before that.
    for (int i = 0; i < 1000000; i++) {
        gradients += "add_gradient 1 2 3 4\n";
        points += "add_point 1 " + std::to_string(i * 0.01) + " 0\n";
    }
    files.push_back(gradients);
    // This file must stay last: the checks after the loop look at what the final load left behind.
    files.push_back(points);

    for (size_t f = 0; f < files.size(); f++) {
        load(files[f]);
        ASSERT_LE(editor.gradients.count, max_gradients) << f;
        for (int i = 0; i < editor.gradients.count; i++) {
            const gradient* g = gradient_at(i);
            ASSERT_TRUE(std::isfinite(g->x0) && std::isfinite(g->z0) && std::isfinite(g->x1) &&
                std::isfinite(g->z1))
                << f;
            // Damaged input may give any number of gradients, even none, so the loop checks limits
            // and soundness rather than exact content.
            ASSERT_TRUE(profile_is_sound(g)) << f << " " << i;
            ASSERT_LE(profile_point_count(g), max_profile_points) << f;
        }
    }
    // The surplus points were dropped without losing the gradient, and the profile was filled
    // right up to its limit.
    EXPECT_EQ(editor.gradients.count, 1);
    EXPECT_EQ(profile_point_count(gradient_at(0)), max_profile_points);
}

TEST_F(edinfo_test, UnwritableEdinfoIsReported)
{
    // The editor starts and gets its gradient before the paths are blocked, so the failure seen
    // below comes from the save.
    start_editor();
    new_gradient(0, 0);
    // Files where the track folder would be, in both search folders: no save can land.
    write_test_file(folders.user + "t", "not a folder");
    write_test_file(folders.data + "t", "not a folder either");
    EXPECT_EQ(save_edinfo(), 0);
    EXPECT_EQ(last_console_line(), "Can't open 'edinfo'\n");
}

} // namespace

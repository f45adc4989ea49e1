// The messages' place over a page, headless: a 40 x 20-row window, the page's areas given in
// rows, and messages that wrap like text of a given length in rows of width 1.
#include "presentation/message_place.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

// The row callback has no argument for test data, so the current case's lengths reach it through
// this global, which must be set before each search.
std::vector<float> lengths;

// A message takes its length divided by the width, rounded up: length 30 is one row at width 40
// but two at 19.5.
void rows_of_lengths(float width, int* rows, int count)
{
    for (int m = 0; m < count; m++)
        rows[m] = int(std::ceil(lengths[size_t(m)] / width));
}

// Areas are left, top, right, bottom. In the third case the table closes the full width from row
// 6, so the place starts at 20.5, just right of the rows. It is 40 - 20.5 = 19.5 wide, and two
// messages of length 30 need two rows each, four in all.
struct place_case {
    const char* name;
    std::vector<drawn_area> areas;
    std::vector<float> lengths;
    float left, preferred_top;
    message_place expected;
};

TEST(message_place_test, stands_clear_of_the_page_showing_the_most_messages_oldest_first)
{
    const place_case cases[] = {
        {"below the rows at full width, though the top right is clear too", {{0, 0, 20, 5}},
            {30, 30}, 0, 5.5f, {0, 6, 40, 2}},
        {"below the rows first, then from the top", {{0, 2, 20, 8}}, {30}, 0, 8.5f, {0, 9, 40, 1}},
        {"a table across the rest: beside the rows, wrapped narrower",
            {{0, 0, 20, 5}, {0, 6, 40, 20}}, {30, 30}, 0, 5.5f, {20.5f, 0, 19.5f, 4}},
        {"a narrower column that holds both before a wide strip that holds one",
            {{0, 3.25f, 40, 5}, {15, 5, 40, 20}}, {60, 60}, 0, 0, {0, 6, 14.5f, 10}},
        {"a margin from the rows above and below; the oldest eight of nine",
            {{0, 0, 40, 5}, {0, 15, 40, 20}}, {40, 40, 40, 40, 40, 40, 40, 40, 40}, 0, 0,
            {0, 6, 40, 8}},
        {"none holds the oldest whole: its first rows in the tallest place",
            {{0, 4, 40, 8}, {30, 8, 40, 20}}, {1000, 10}, 0, 0, {0, 9, 29.5f, 11}},
        {"the column starts right of the results board", {{0, 0, 12, 20}}, {20}, 10, 0,
            {12.5f, 0, 27.5f, 1}},
        {"a gap narrower than the narrowest place", {{0, 0, 15, 20}, {24.5f, 0, 40, 20}}, {5}, 0, 0,
            {0, 0, 0, 0}},
        {"nothing clear", {{0, 0, 40, 20}}, {5}, 0, 0, {0, 0, 0, 0}},
    };
    for (const place_case& c : cases) {
        SCOPED_TRACE(c.name);
        lengths = c.lengths;
        // The 10 is the narrowest width accepted, which is why the 9.5 gap between 15 and 24.5
        // yields no place.
        message_room room = {
            c.left, 40, 0, c.preferred_top, 20, 0.25f, 10, int(lengths.size()), rows_of_lengths};
        message_place p = find_message_place(room, c.areas.data(), int(c.areas.size()), 1);
        EXPECT_EQ(p.rows, c.expected.rows);
        // With zero rows on both sides there is no place, so its position and width are not
        // compared.
        if (p.rows > 0 || c.expected.rows > 0) {
            EXPECT_FLOAT_EQ(p.x, c.expected.x);
            EXPECT_FLOAT_EQ(p.top, c.expected.top);
            EXPECT_FLOAT_EQ(p.width, c.expected.width);
        }
    }
}

} // namespace

/*
 * Checks that equal texts, compared with case, intern to one pointer, which stays valid and
 * unchanged after the caller's buffer changes and as more names are added.
 */
#include "resources/intern.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

TEST(intern_test, one_copy_per_distinct_text)
{
    std::string text = "tracks/dirt";
    const char* first = intern_name(text.c_str());
    EXPECT_NE(first, text.c_str());
    EXPECT_STREQ(first, "tracks/dirt");
    text[0] = 'X'; // the copy is independent of the caller's buffer
    EXPECT_STREQ(first, "tracks/dirt");
    EXPECT_EQ(intern_name("tracks/dirt"), first);
    const char* other_case = intern_name("Tracks/Dirt");
    EXPECT_NE(other_case, first);
    EXPECT_EQ(intern_name(""), intern_name(""));
}

TEST(intern_test, table_growth_keeps_every_name)
{
    std::vector<const char*> stored;
    // Each argument is a temporary that dies with the statement, so the table must own its copy.
    for (int i = 0; i < 100; i++)
        stored.push_back(intern_name(("name" + std::to_string(i)).c_str()));
    for (int i = 0; i < 100; i++)
        EXPECT_EQ(intern_name(("name" + std::to_string(i)).c_str()), stored[size_t(i)]) << i;
}

} // namespace

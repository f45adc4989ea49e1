/*
 * Checks that create_folders builds a whole missing path, returns 1 again for folders that already
 * stand, with or without a trailing slash, and returns 0 when a plain file lies at the path or
 * above it.
 */
#include "platform/folder.h"

#include "support/log_capture.h"

#include <cstdio>
#include <gtest/gtest.h>
#include <string>

namespace {

TEST(folder_test, creates_missing_parents_and_accepts_existing_folders)
{
    std::string root = temporary_path("folders");
    std::string deep = root + "/a/b/c";
    EXPECT_EQ(create_folders(deep.c_str()), 1);
    EXPECT_EQ(create_folders(deep.c_str()), 1);
    EXPECT_EQ(create_folders((root + "/a/").c_str()), 1);
    std::string file = root + "/a/file";
    FILE* f = fopen(file.c_str(), "w");
    ASSERT_NE(f, nullptr);
    fclose(f);
    EXPECT_EQ(create_folders(file.c_str()), 0);
    EXPECT_EQ(create_folders((file + "/below").c_str()), 0);
}

} // namespace

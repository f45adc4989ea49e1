#include "support/scratch_folder.h"

#include <cstdlib>
#include <filesystem>

#include <gtest/gtest.h>

scratch_folder::scratch_folder()
{
    std::string pattern = testing::TempDir() + "/tarnel_scratch_XXXXXX";
    if (mkdtemp(pattern.data()))
        path = pattern;
    EXPECT_FALSE(path.empty()) << "no scratch folder";
}

scratch_folder::~scratch_folder()
{
    if (!path.empty()) {
        std::error_code ignored;
        std::filesystem::remove_all(path, ignored);
    }
}

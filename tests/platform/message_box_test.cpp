/*
 * Checks that, without a display, message_box writes the title, a colon and the formatted text to
 * standard error and returns.
 */
#include "platform/message_box.h"

#include <gtest/gtest.h>
#include <string>

namespace {

TEST(message_box_test, headless_box_goes_to_standard_error_without_blocking)
{
    testing::internal::CaptureStderr();
    message_box("Error", "Out of virtual memory");
    message_box("Problem", "%s %d", "code", 42);
    // The newline expected straight after the 1023 characters proves the cut, since a longer run
    // would not match.
    std::string long_text(2000, 'x');
    message_box("Long", "%s", long_text.c_str());
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("Error: Out of virtual memory\n"), std::string::npos);
    EXPECT_NE(err.find("Problem: code 42\n"), std::string::npos);
    // Texts are cut to 1023 characters.
    EXPECT_NE(err.find("Long: " + std::string(1023, 'x') + "\n"), std::string::npos);
}

} // namespace

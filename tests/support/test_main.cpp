// Test entry shared by every test program.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "platform/message_box.h"
#include "support/log_capture.h"
#include "support/saved_settings.h"

namespace {

// Each test finds the settings as the program started with them and leaves them so.
struct settings_per_test : testing::EmptyTestEventListener {
    std::unique_ptr<saved_settings> saved;
    void OnTestStart(const testing::TestInfo&) override
    {
        saved = std::make_unique<saved_settings>();
    }
    void OnTestEnd(const testing::TestInfo&) override { saved.reset(); }
};

} // namespace

// Under AddressSanitizer, a failed allocation must come back as null as it does in the game,
// so the out-of-memory paths can be tested.
extern "C" const char* __asan_default_options() { return "allocator_may_return_null=1"; }

int main(int argc, char** argv)
{
    testing::InitGoogleTest(&argc, argv);
    testing::UnitTest::GetInstance()->listeners().Append(new settings_per_test);
    // "@" names resolve into a per-user folder of this run and the generated game data, never
    // into the real user's folder.
    // The folder goes with the process's other temporary files when it ends.
    std::string user_base = temporary_path("user");
    setenv("XDG_DATA_HOME", user_base.c_str(), 1);
    setenv("ZR_HOME", TARNEL_DATA_DIR, 1);
    // A fatal path's box would wait for a click that never comes.
    setenv(message_box_off_variable, "1", 1);
    return RUN_ALL_TESTS();
}

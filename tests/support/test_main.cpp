// Test entry shared by every test program.
#include <gtest/gtest.h>

// Under AddressSanitizer, a failed allocation must come back as null as it does in the game,
// so the out-of-memory paths can be tested.
extern "C" const char* __asan_default_options()
{
    return "allocator_may_return_null=1";
}

int main(int argc, char** argv)
{
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}

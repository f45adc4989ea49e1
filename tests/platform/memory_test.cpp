#include "platform/display.h"
#include "platform/memory.h"
#include "platform/sound.h"


#include <cstdio>
#include <cstdlib>
#include <gtest/gtest.h>

namespace {

void close_fake_sound(sound_output*) { fprintf(stderr, "sound closed\n"); }

void close_fake_display(zepl_display*) { fprintf(stderr, "display closed\n"); }

TEST(memory_test, xmalloc_gives_usable_blocks_even_for_zero)
{
    void* empty = xmalloc(0);
    EXPECT_NE(empty, nullptr);
    free(empty);
    unsigned char* block = static_cast<unsigned char*>(xmalloc(4096));
    ASSERT_NE(block, nullptr);
    block[0] = block[4095] = 1;
    free(block);
}

TEST(memory_test, out_of_memory_closes_sound_then_display_and_exits_with_one)
{
    static int fake_handle;
    game_sound = reinterpret_cast<sound_output*>(&fake_handle);
    game_display = reinterpret_cast<zepl_display*>(&fake_handle);
    close_sound_hook = close_fake_sound;
    close_display_hook = close_fake_display;
    EXPECT_EXIT(fail_out_of_memory(), testing::ExitedWithCode(1),
        "sound closed\ndisplay closed\nError: Out of virtual memory");
    game_sound = nullptr;
    game_display = nullptr;
    EXPECT_EXIT(fail_out_of_memory(), testing::ExitedWithCode(1), "^Error: Out of virtual memory");
    close_sound_hook = nullptr;
    close_display_hook = nullptr;
}

TEST(memory_test, impossible_allocation_takes_the_fatal_sequence)
{
    EXPECT_EXIT(xmalloc(~size_t(0) / 2), testing::ExitedWithCode(1), "Out of virtual memory");
}

} // namespace

#include "platform/display.h"
#include "platform/memory.h"
#include "platform/sound.h"

#include <SDL.h>
#include <cstdio>
#include <cstdlib>
#include <gtest/gtest.h>

namespace {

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

// The child of a death test: the game's sound output (the read-back driver, which needs no
// device) and its display (on SDL's dummy driver) open when memory runs out. What is still open
// when the process exits says whether the fatal sequence closed them.
void run_out_of_memory_with_outputs_open()
{
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    game_display = open_display("Tarnel out of memory", 64, 64, 24);
    game_sound = open_sound_readback(game_display, 88320, 690);
    if (!game_display || !game_sound)
        exit(2);
    atexit([] {
        fprintf(stderr, "%s, %s\n", active_sound_driver ? "sound open" : "sound closed",
            SDL_WasInit(SDL_INIT_VIDEO) ? "display open" : "display closed");
    });
    fail_out_of_memory();
}

TEST(memory_test, out_of_memory_closes_the_open_sound_and_display_and_exits_with_one)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(run_out_of_memory_with_outputs_open(), testing::ExitedWithCode(1),
        "Error: Out of virtual memory.*sound closed, display closed");
    EXPECT_EXIT(fail_out_of_memory(), testing::ExitedWithCode(1), "^Error: Out of virtual memory");
}

TEST(memory_test, impossible_allocation_takes_the_fatal_sequence)
{
    EXPECT_EXIT(xmalloc(~size_t(0) / 2), testing::ExitedWithCode(1), "Out of virtual memory");
}

} // namespace

// What start-up finds and derives before the display opens: the tracks and their display
// names, the demo files, the Video Mode entries, the shape digest and the window size bound.
#include <gtest/gtest.h>

#include <SDL.h>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <sys/resource.h>
#include <unistd.h>

#include "bike/rider_slots.h"
#include "platform/display.h"
#include "platform/memory.h"
#include "presentation/graphics_menus.h"
#include "race/demo_files.h"
#include "race/game_main.h"
#include "race/net_client.h"
#include "race/point_series.h"
#include "race/settings.h"
#include "race/state_history.h"
#include "race/track_discovery.h"
#include "resources/file_index.h"
#include "resources/start_settings.h"
#include "support/data_folders_fixture.h"
#include "support/fake_clock.h"
#include "support/log_capture.h"
#include "terrain/track_loader.h"

namespace {

#if !defined(__SANITIZE_ADDRESS__)
void* volatile taken; // the compiler must keep every allocation stored here

// Caps the address space at what is mapped now and takes what the heap has left, so the next
// allocation of any size fails.
void use_up_memory()
{
    long pages = 0;
    FILE* statm = fopen("/proc/self/statm", "r");
    ASSERT_NE(statm, nullptr);
    ASSERT_EQ(fscanf(statm, "%ld", &pages), 1);
    fclose(statm);
    rlimit limit;
    limit.rlim_cur = limit.rlim_max = rlim_t(pages) * rlim_t(sysconf(_SC_PAGESIZE));
    ASSERT_EQ(setrlimit(RLIMIT_AS, &limit), 0);
    // Every size down to the smallest, so no free piece of any size is left to hand out.
    auto take_all = [](size_t size) {
        for (;;) {
            void* block = malloc(size);
            taken = block;
            if (!block)
                return;
        }
    };
    for (size_t size = 1 << 20; size > 65536; size /= 2)
        take_all(size);
    for (size_t size = 65536; size >= 8; size -= 8)
        take_all(size);
}
#endif

const char* text_at(const growable_array& list, int i)
{
    return static_cast<const char* const*>(list.items)[i];
}

TEST(start_up_test, tracks_are_listed_by_display_name_without_regard_to_case)
{
    test_folders folders = use_test_folders();
    write_test_file(folders.data + "tracks/b/terrain.hf", "x");
    write_test_file(folders.data + "tracks/b/desc", "Beta\r\nmore");
    write_test_file(folders.data + "tracks/a/terrain.hf", "x");
    write_test_file(folders.data + "tracks/a/desc", "alpha");
    write_test_file(folders.data + "tracks/nodesc/terrain.hf", "x");
    write_test_file(folders.data + "tracks/lf/terrain.hf", "x");
    write_test_file(folders.data + "tracks/lf/desc", "\nSecond line");
    write_test_file(folders.data + "tracks/packed/terrain.hf.gz", "x");
    write_test_file(folders.data + "tracks/long/terrain.hf.scram", "x");
    write_test_file(folders.data + "tracks/long/desc", std::string(300, 'z') + "\n");
    write_test_file(folders.data + "tracks/none/terrain.png", "x");
    write_test_file(folders.user + "tracks/mine/terrain.hf", "x");
    write_test_file(folders.user + "tracks/mine/desc", std::string("M\0ine", 5));
    begin_log_capture();
    debug_level = 1;
    ASSERT_EQ(discover_tracks(), 7);
    debug_level = 0;
    const char* folders_wanted[] = {"tracks/lf", "tracks/a", "tracks/b", "tracks/mine",
        "tracks/nodesc", "tracks/packed", "tracks/long"};
    const std::string names_wanted[] = {
        "", "alpha", "Beta", "M", "tracks/nodesc", "tracks/packed", std::string(255, 'z')};
    for (int i = 0; i < 7; i++) {
        EXPECT_STREQ(track_list.folders[i], folders_wanted[i]) << i;
        EXPECT_EQ(track_list.display_names[i], names_wanted[i]) << i;
    }
    EXPECT_EQ(track_choice.count, 7);
    EXPECT_STREQ(track_choice.names[1], "alpha");
    std::string log = captured_log();
    end_log_capture();
    EXPECT_NE(log.find("tracks/a -> alpha\n"), std::string::npos);
    EXPECT_NE(log.find("tracks/nodesc -> tracks/nodesc\n"), std::string::npos);
    free_discovery_lists();
}

TEST(start_up_test, no_track_is_none_found)
{
    use_test_folders();
    EXPECT_EQ(discover_tracks(), 0);
    free_discovery_lists();
}

TEST(start_up_test, demo_files_are_labelled_by_their_names)
{
    test_folders folders = use_test_folders();
    write_test_file(folders.data + "demos/race one.zrdemo", "x");
    write_test_file(folders.user + "demos/sub/a.b.zrdemo", "x");
    write_test_file(folders.data + "demos/notes.txt", "x");
    write_test_file(folders.data + "other/c.zrdemo", "x");
    discover_demo_files();
    ASSERT_EQ(demo_files.count, 2);
    EXPECT_STREQ(text_at(demo_files, 0), "demos/race one.zrdemo");
    EXPECT_STREQ(text_at(demo_labels, 0), "race one");
    EXPECT_STREQ(text_at(demo_files, 1), "demos/sub/a.b.zrdemo");
    EXPECT_STREQ(text_at(demo_labels, 1), "a.b");
    free_discovery_lists();
}

TEST(start_up_test, video_modes_keep_only_the_first_modes_depth)
{
    const display_mode modes[] = {
        {1280, 1024, 24}, {640, 480, 24}, {800, 600, 16}, {1920, 1080, 24}, {0, 0, 0}};
    build_video_mode_list_from(modes);
    ASSERT_EQ(video_mode_choice.count, 5);
    const char* names[] = {"Default Fullscreen", "Windowed", "1280x1024", "640x480", "1920x1080"};
    const int sizes[][2] = {{0, 0}, {0, 0}, {1280, 1024}, {640, 480}, {1920, 1080}};
    for (int i = 0; i < 5; i++) {
        EXPECT_STREQ(video_mode_choice.names[i], names[i]);
        EXPECT_EQ(video_modes[i][0], sizes[i][0]);
        EXPECT_EQ(video_modes[i][1], sizes[i][1]);
    }
    build_video_mode_list_from(nullptr);
    EXPECT_EQ(video_mode_choice.count, 2);
}

TEST(start_up_test, the_shape_digest_matches_the_generated_game_data)
{
    use_game_data_folders();
    shape_files_ok = 0;
    check_shape_digests();
    EXPECT_EQ(shape_files_ok, 1);
    use_test_folders(); // all seven missing: the digest of no bytes
    check_shape_digests();
    EXPECT_EQ(shape_files_ok, 0);
}

TEST(start_up_test, windowed_sizes_outside_the_bound_become_640_by_480)
{
    const struct {
        int w, h, out_w, out_h;
    } cases[] = {{800, 600, 800, 600}, {64, 16384, 64, 16384}, {0, 480, 640, 480},
        {1024, 63, 640, 480}, {16385, 768, 640, 480}, {-5, -5, 640, 480}};
    for (const auto& c : cases) {
        int w = c.w, h = c.h;
        bound_window_size(&w, &h);
        EXPECT_EQ(w, c.out_w) << c.w << "x" << c.h;
        EXPECT_EQ(h, c.out_h) << c.w << "x" << c.h;
    }
}

// A display that never gives a frame: about 10 s of tries, then a logged give-up.
TEST(start_up_test, waiting_for_a_frame_gives_up_after_162_tries_and_says_so)
{
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    game_display = open_display("Tarnel frames", 320, 240, 24); // no GL context: no frame
    ASSERT_NE(game_display, nullptr);
    install_fake_clock(1000);
    begin_log_capture();
    int64_t start = fake_time_us;
    EXPECT_EQ(wait_for_frame(), 0);
    double waited = double(fake_time_us - start) * 1e-6;
    std::string log = captured_log();
    end_log_capture();
    restore_system_clock();
    close_display(game_display);
    game_display = nullptr;
    EXPECT_NEAR(waited, 161 / 16.0, 0.2);
    EXPECT_NE(log.find("No drawable frame after 162 tries; shutting down\n"), std::string::npos)
        << log;
}

// Start-up in this process with a command line whose error ends it just after step 12; exits 0
// when it left no played demo rider in any slot and every history ring empty.
void start_up_to_the_command_line()
{
    use_game_data_folders();
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    for (int r = 0; r < rider_slot_count; r++)
        demo_rider_tables[r].slot = r % 7;
    packed_rider_state state = {};
    add_state_to_history(3, &state, 40);
    char program[] = "tarnel", option[] = "--bogus";
    char* argv[] = {program, option, nullptr};
    int status = game_main(2, argv);
    int cleared = 1;
    for (const demo_rider& rider : demo_rider_tables)
        cleared = cleared && rider.slot == -1;
    int older = 0, newer = 0;
    int history_empty = !find_history_pair(3, 40, &older, &newer);
    exit(status == 1 && cleared && history_empty ? 0 : 3);
}

// Run in a child process, which start-up may change as it likes.
TEST(start_up_test, start_up_leaves_no_played_demo_rider_in_a_slot_and_no_history)
{
    EXPECT_EXIT(start_up_to_the_command_line(), testing::ExitedWithCode(0), "bad option '--bogus'");
}

#if !defined(__SANITIZE_ADDRESS__)
// Start-up as far as the command line (whose error ends it), then the lists start-up makes, of
// tracks, demo files and series, once no memory is left.
void list_without_memory(void (*list)())
{
    test_folders folders = use_test_folders();
    std::filesystem::copy_file(TARNEL_DATA_DIR "/zzzz.saf", folders.data + "zzzz.saf");
    // Names too long to be kept inside a text object: each takes memory of its own.
    for (int i = 0; i < 200; i++) {
        std::string n = "a_name_longer_than_a_short_text_" + std::to_string(i);
        write_test_file(folders.data + "tracks/" + n + "/terrain.hf", "x");
        write_test_file(folders.data + "demos/" + n + ".zrdemo", "x");
        write_test_file(folders.data + n + ".series", "Series\n0 0\n0\n");
    }
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    char program[] = "tarnel", option[] = "--bogus";
    char* argv[] = {program, option, nullptr};
    if (game_main(2, argv) != 1 || !list_data_files())
        exit(4);
    use_up_memory();
    list();
    exit(0);
}
#endif

// Running out of memory while start-up lists the tracks, the demo files or the series ends the
// program the one way the game has for it, not through an uncaught exception. In a child whose
// address space is full; the sanitizers keep memory of their own and cannot run so.
TEST(start_up_test, running_out_of_memory_while_listing_takes_the_fatal_path)
{
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "address space limits do not apply under the sanitizers";
#else
    struct Case {
        const char* what;
        void (*list)();
    } cases[] = {
        {"tracks", [] { discover_tracks(); }},
        {"demo files", [] { discover_demo_files(); }},
        {"series", [] { load_point_series(); }},
    };
    for (const Case& c : cases)
        EXPECT_EXIT(
            list_without_memory(c.list), testing::ExitedWithCode(1), "Out of virtual memory")
            << c.what;
#endif
}

} // namespace

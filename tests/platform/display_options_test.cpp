// The display's options on SDL's dummy video driver: a message thread cannot be had, so asking
// for one is logged and the display runs on the game thread.
#include "platform/display.h"
#include "platform/input_events.h"
#include "platform/options.h"
#include "support/log_capture.h"

#include <SDL.h>
#include <cstdio>
#include <cstdlib>
#include <gtest/gtest.h>
#include <string>

namespace {

// Runs in a fresh process, as the options are logged once per run. Exits 0 when the log holds
// the expected lines and a key pushed on this thread arrives through the event ring.
[[noreturn]] void open_and_check(const char* options, const char* option_line, bool refused_line)
{
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    begin_log_capture();
    options_text = options;
    zepl_display* display = open_display("Tarnel options", 64, 48, 24);
    if (!display) {
        fprintf(stderr, "no display\n");
        exit(2);
    }
    std::string log = captured_log();
    const std::string refused = "No message processing thread on this system: running unthreaded\n";
    if (log.find(option_line) == std::string::npos ||
        (log.find(refused) != std::string::npos) != refused_line) {
        fprintf(stderr, "log: %s\n", log.c_str());
        exit(3);
    }
    SDL_Event event = {};
    event.type = SDL_KEYDOWN;
    event.key.state = SDL_PRESSED;
    event.key.keysym.scancode = SDL_SCANCODE_X;
    SDL_PushEvent(&event);
    int code = 0, pressed = 0;
    int got = get_event(display, &code, &pressed);
    close_display(display);
    end_log_capture();
    exit(got == 1 && code == 4096 + 45 && pressed == 1 ? 0 : 4);
}

TEST(display_options_test, threaded_is_accepted_logged_and_run_on_the_game_thread)
{
    struct Case {
        const char* options;
        const char* option_line;
        bool refused_line;
    };
    const Case cases[] = {
        {"[threaded:yes]", " threaded: [on]\n", true},
        {"[threaded:on]", " threaded: [on]\n", true},
        {"[threaded:no]", " threaded: [off]\n", false},
        {"", " threaded: [off]\n", false},
        {"[threaded:sometimes]", "unrecognized setting for threaded\n", false},
    };
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    for (const Case& c : cases)
        EXPECT_EXIT(open_and_check(c.options, c.option_line, c.refused_line),
            testing::ExitedWithCode(0), "")
            << "options '" << c.options << "'";
}

} // namespace

// The window and its GL context under a real X server, one of each test's own: sizes, the frame
// bracket, drawing read back, resizes, keys typed through the X server, and the close button.
#include "platform/display.h"
#include "platform/input_devices.h"
#include "platform/input_events.h"
#include "platform/memory.h"
#include "platform/mutex.h"
#include "support/deadline.h"
#include "support/program_run.h"

#include <GL/gl.h>
#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

// Last: it brings X11's macros.
#include <SDL_syswm.h>

namespace {

struct taken_event {
    int code;
    int pressed;
};

// Pumps until the condition holds, within seconds.
template <typename Condition>
bool wait_for(zepl_display* display, Condition condition, double seconds = 10)
{
    return wait_until(
        [&] {
            pump_window_messages(display);
            return condition();
        },
        seconds);
}

// For a mode change: pumps until the condition has held for three looks on end (150 ms). The
// X server may report an older size after the new one, and under a full parallel test run a
// mode change can take seconds.
template <typename Condition>
bool settle(zepl_display* display, Condition condition)
{
    int held = 0;
    return wait_for(display, [&] {
        held = condition() ? held + 1 : 0;
        return held >= 3;
    });
}

std::vector<taken_event> take_events(zepl_display* display)
{
    std::vector<taken_event> events;
    taken_event event;
    while (get_event(display, &event.code, &event.pressed))
        events.push_back(event);
    return events;
}

int run(const std::string& command) { return system(command.c_str()); }

// Each test's windows on an X server of their own, as DISPLAY for SDL and xdotool: on the shared
// server of a parallel run another test's window, a fullscreen or desktop-sized one above all,
// would cover this one's, take its pointer or its keyboard, and this one's would cover theirs.
struct display_gl : testing::Test {
    own_x_server x{640, 480};
    std::string shared_display = getenv("DISPLAY") ? getenv("DISPLAY") : "";
    void SetUp() override
    {
        ASSERT_FALSE(x.display.empty()) << "Xvfb did not start";
        setenv("DISPLAY", x.display.c_str(), 1);
    }
    void TearDown() override { setenv("DISPLAY", shared_display.c_str(), 1); }
};

// The X window id, so xdotool need not search a tree that other tests' windows come and go in.
std::string x_window(zepl_display* display)
{
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(display->window, &info) || info.subsystem != SDL_SYSWM_X11)
        return "0";
    return std::to_string(info.info.x11.window);
}

TEST_F(display_gl, opens_at_the_requested_size_and_draws_what_is_read_back)
{
    zepl_display* display = open_gl_display("Tarnel GL size", 320, 240, 24, 0, 16, 0, 0);
    ASSERT_NE(display, nullptr);
    display_frame* frame = begin_gl_frame(display);
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(frame->width, 320);
    EXPECT_EQ(frame->height, 240);
    EXPECT_EQ(frame->pixels, nullptr);
    EXPECT_EQ(frame->pitch, 0);

    glViewport(0, 0, frame->width, frame->height);
    glClearColor(1.0f, 0.5f, 0.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    unsigned char pixel[4] = {};
    glReadPixels(160, 120, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel);
    EXPECT_EQ(pixel[0], 255);
    EXPECT_NEAR(pixel[1], 128, 1);
    EXPECT_EQ(pixel[2], 0);
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
    EXPECT_EQ(end_gl_frame(display), 1);
    EXPECT_NE(get_gl_proc_address("glActiveTextureARB"), nullptr);
    close_gl_display(display);
}

TEST_F(display_gl, a_zero_size_opens_at_the_desktop_size)
{
    zepl_display* display = open_gl_display("Tarnel GL desktop", 0, 0, 32, 0, 24, 0, 0);
    ASSERT_NE(display, nullptr);
    int width, height;
    get_desktop_size(&width, &height);
    EXPECT_EQ(display->width, width);
    EXPECT_EQ(display->height, height);
    display_frame* frame = begin_gl_frame(display);
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(frame->width, width);
    EXPECT_EQ(frame->height, height);
    end_gl_frame(display);
    close_gl_display(display);
}

TEST_F(display_gl, a_frame_holds_the_window_mutex_until_it_ends)
{
    zepl_display* display = open_gl_display("Tarnel GL mutex", 200, 150, 24, 0, 16, 0, 0);
    ASSERT_NE(display, nullptr);
    ASSERT_NE(begin_gl_frame(display), nullptr);
    // The mutex may be taken again by its holder, so another thread tries it.
    auto other_takes = [&] {
        int taken = 0;
        std::thread other([&] {
            taken = try_lock_mutex(display->window_mutex);
            if (taken)
                unlock_mutex(display->window_mutex);
        });
        other.join();
        return taken;
    };
    EXPECT_EQ(other_takes(), 0);
    end_gl_frame(display);
    EXPECT_EQ(other_takes(), 1);

    // No frame may begin while a mode change is under way.
    set_change_pending(display, 1);
    EXPECT_EQ(begin_gl_frame(display), nullptr);
    set_change_pending(display, 0);
    ASSERT_NE(begin_gl_frame(display), nullptr);
    end_gl_frame(display);
    close_gl_display(display);
}

TEST_F(display_gl, a_requested_window_size_is_seen_by_the_next_frame)
{
    zepl_display* display = open_gl_display("Tarnel GL resize", 320, 240, 24, 0, 16, 0, 0);
    ASSERT_NE(display, nullptr);
    EXPECT_EQ(request_display_mode(display, 400, 300, 24), 1);
    EXPECT_EQ(display->width, 320); // the change happens on the window's next pump
    EXPECT_TRUE(wait_for(display, [&] { return display->width == 400 && display->height == 300; }));
    display_frame* frame = begin_gl_frame(display);
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(frame->width, 400);
    EXPECT_EQ(frame->height, 300);
    end_gl_frame(display);
    close_gl_display(display);
}

TEST_F(display_gl, fullscreen_and_back_to_a_window)
{
    zepl_display* display = open_gl_display("Tarnel GL fullscreen", 320, 240, 24, 0, 16, 0, 0);
    ASSERT_NE(display, nullptr);
    int desktop_width, desktop_height;
    get_desktop_size(&desktop_width, &desktop_height);
    // Larger than every mode: the desktop's size.
    request_display_mode(display, 100000, 100000, 24 | fullscreen_flag);
    EXPECT_TRUE(settle(display,
        [&] { return display->width == desktop_width && display->height == desktop_height; }));
    EXPECT_EQ(display->fullscreen, 1);
    EXPECT_EQ(display->fullscreen_width, desktop_width);
    EXPECT_EQ(display->fullscreen_height, desktop_height);
    EXPECT_EQ(display->change_pending, 0);

    request_display_mode(display, 320, 240, 24);
    EXPECT_TRUE(settle(display, [&] { return display->width == 320 && display->height == 240; }));
    EXPECT_EQ(display->fullscreen, 0);
    display_frame* frame = begin_gl_frame(display);
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(frame->width, 320);
    end_gl_frame(display);
    close_gl_display(display);
}

TEST_F(display_gl, a_display_opened_fullscreen_takes_the_desktop_mode)
{
    zepl_display* display =
        open_gl_display("Tarnel GL fullscreen open", 0, 0, 24 | fullscreen_flag, 0, 16, 0, 0);
    ASSERT_NE(display, nullptr);
    int desktop_width, desktop_height;
    get_desktop_size(&desktop_width, &desktop_height);
    EXPECT_EQ(display->fullscreen, 1);
    EXPECT_EQ(display->fullscreen_width, desktop_width);
    EXPECT_EQ(display->fullscreen_height, desktop_height);
    EXPECT_NE(SDL_GetWindowFlags(display->window) & SDL_WINDOW_FULLSCREEN, 0u);
    display_frame* frame = begin_gl_frame(display);
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(frame->width, desktop_width);
    end_gl_frame(display);
    close_gl_display(display);
}

TEST_F(display_gl, every_key_name_of_the_x_keyboard_map_reads_back)
{
    zepl_display* display = open_gl_display("Tarnel GL names", 320, 240, 24, 0, 16, 0, 0);
    ASSERT_NE(display, nullptr);
    for (int code = 4096; code < 4096 + 512; code++) {
        const char* name = control_name_by_code(display, code);
        ASSERT_NE(name, nullptr) << code;
        int read_back = 0;
        EXPECT_TRUE(control_code_by_name(display, &read_back, name)) << name;
        EXPECT_EQ(read_back, code) << "'" << name << "'";
    }
    for (const char* name : {"x", "c", "v", "left", "right", "z", "up", "down", "right ctrl", "b",
             "n", "m", "pause", ".", "\\", "/", "[", "]", "t", "s", "enter", "keypad enter", "esc",
             "page up", "page down"}) {
        int code = 0;
        EXPECT_TRUE(control_code_by_name(display, &code, name)) << name;
    }
    close_gl_display(display);
}

TEST_F(display_gl, keys_typed_through_the_x_server_arrive_with_codes_names_and_text)
{
    if (run("command -v xdotool >/dev/null") != 0)
        GTEST_SKIP() << "xdotool is not installed";
    zepl_display* display = open_gl_display("Tarnel GL keys", 320, 240, 24, 0, 16, 0, 0);
    ASSERT_NE(display, nullptr);
    // Keys reach the window once it is mapped.
    ASSERT_TRUE(wait_for(display, [&] {
        return run("xwininfo -id " + x_window(display) + " | grep -q IsViewable") == 0;
    }));
    ASSERT_EQ(run("xdotool key --window " + x_window(display) + " x BackSpace Right"), 0);

    std::vector<taken_event> events;
    wait_for(display, [&] {
        for (taken_event e : take_events(display))
            events.push_back(e);
        return events.size() >= 8;
    });
    int x_code = 0, right_code = 0, backspace_code = 0;
    ASSERT_TRUE(control_code_by_name(display, &x_code, "x"));
    ASSERT_TRUE(control_code_by_name(display, &right_code, "right"));
    ASSERT_TRUE(control_code_by_name(display, &backspace_code, "backspace"));
    EXPECT_EQ(x_code, 4096 + 45);
    EXPECT_EQ(right_code, 4096 + 333);
    EXPECT_EQ(backspace_code, 4096 + 14);
    std::vector<taken_event> expected = {
        {x_code, 1},
        {'x', 1},
        {x_code, 0},
        {backspace_code, 1},
        {8, 1},
        {backspace_code, 0},
        {right_code, 1},
        {right_code, 0},
    };
    ASSERT_EQ(events.size(), expected.size());
    for (size_t i = 0; i < expected.size(); i++) {
        EXPECT_EQ(events[i].code, expected[i].code) << i;
        EXPECT_EQ(events[i].pressed, expected[i].pressed) << i;
    }
    EXPECT_STREQ(control_name_by_code(display, x_code), "X");
    close_gl_display(display);
}

TEST_F(display_gl, the_cursor_axes_read_the_pointer_in_window_pixels)
{
    if (run("command -v xdotool >/dev/null") != 0)
        GTEST_SKIP() << "xdotool is not installed";
    zepl_display* display = open_gl_display("Tarnel GL cursor", 320, 240, 24, 0, 16, 0, 0);
    ASSERT_NE(display, nullptr);
    input_axis* x = open_axis(display, "cursor-x");
    input_axis* y = open_axis(display, "cursor-y");
    ASSERT_TRUE(x && y);
    // Read before the move, as every frame reads them: the screen position SDL keeps stays
    // put on Xvfb, which reports no XInput motion, so the axes read the window's pointer.
    read_axis(x);
    read_axis(y);
    ASSERT_EQ(run("eval $(xdotool getwindowgeometry --shell " + x_window(display) +
                  ") && xdotool mousemove --sync $((X + 30)) $((Y + 40))"),
        0);
    EXPECT_TRUE(wait_for(display, [&] { return read_axis(x) == 30 && read_axis(y) == 40; }))
        << read_axis(x) << ", " << read_axis(y);
    close_axis(x);
    close_axis(y);
    close_gl_display(display);
}

TEST_F(display_gl, the_close_button_gives_one_close_event)
{
    zepl_display* display = open_gl_display("Tarnel GL close", 320, 240, 24, 0, 16, 0, 0);
    ASSERT_NE(display, nullptr);
    take_events(display);
    // What SDL sends when the window manager asks the window to close.
    SDL_Event event = {};
    event.type = SDL_WINDOWEVENT;
    event.window.event = SDL_WINDOWEVENT_CLOSE;
    event.window.windowID = display->window_id;
    SDL_PushEvent(&event);
    event = {};
    event.type = SDL_QUIT;
    SDL_PushEvent(&event);
    std::vector<taken_event> events = take_events(display);
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].code, 57005);
    EXPECT_EQ(events[0].pressed, 1);
    EXPECT_STREQ(control_name_by_code(display, 57005), "Close");
    close_gl_display(display);
}

} // namespace

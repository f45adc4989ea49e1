// The event ring and the window events that feed it, on SDL's dummy video driver.
#include "platform/clock.h"
#include "platform/display.h"
#include "platform/input_events.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

namespace {

// The defaulted comparison lets a whole run of events be checked against an expected vector at
// once, order and length included.
struct taken_event {
    int code;
    int pressed;
    bool operator==(const taken_event&) const = default;
};

struct input_events_test : testing::Test {
    zepl_display* display = nullptr;
    void SetUp() override
    {
        setenv("SDL_VIDEODRIVER", "dummy", 1);
        display = open_display("Tarnel events", 320, 240, 24);
        ASSERT_NE(display, nullptr);
        // Takes out whatever opening the window has queued, so each test starts from an empty
        // ring.
        take_all();
    }
    void TearDown() override { close_display(display); }

    // get_event also pumps the window's messages, so SDL events pushed by a test come out here
    // without a separate pump.
    std::vector<taken_event> take_all()
    {
        std::vector<taken_event> events;
        taken_event event;
        while (get_event(display, &event.code, &event.pressed))
            events.push_back(event);
        return events;
    }

    // Only the scancode is filled in, not the key symbol, so the codes under test must come from
    // the key's position. SDL_PushEvent stamps the event with SDL's own clock.
    void push_key(SDL_Scancode scancode, bool down)
    {
        SDL_Event event = {};
        event.type = down ? SDL_KEYDOWN : SDL_KEYUP;
        event.key.state = down ? SDL_PRESSED : SDL_RELEASED;
        event.key.keysym.scancode = scancode;
        SDL_PushEvent(&event);
    }
};

TEST_F(input_events_test, a_full_ring_keeps_the_first_256_events)
{
    // Codes repeat every 100, so the last event kept, number 255, has 4096 + 55. Were the oldest
    // overwritten instead, the first one read would be number 44.
    for (int i = 0; i < 300; i++)
        push_event(display, 4096 + i % 100, 1, 1, i);
    std::vector<taken_event> events = take_all();
    ASSERT_EQ(events.size(), 256u);
    for (int i = 0; i < 256; i++)
        EXPECT_EQ(events[i].code, 4096 + i % 100);
}

TEST_F(input_events_test, releases_keep_their_code)
{
    // Bits 16 to 30 hold the highest device id, 0x7fff, and the low bits button 3. The release is
    // told by the pressed value alone, and the code comes through whole.
    push_event(display, 0x7fff0003, 0, 0, 0);
    push_event(display, 8194, 1, 0, 0);
    EXPECT_EQ(take_all(), (std::vector<taken_event>{{0x7fff0003, 0}, {8194, 1}}));
}

TEST_F(input_events_test, a_later_head_event_blocks_the_ones_behind_it)
{
    // The head is stamped 2 s and the one behind it 1.5 s. At 1.8 s the second is old enough but
    // still waits, as events leave only in the order they were pushed. The limit includes its own
    // instant: asking for 2 s releases both.
    push_event(display, 4096 + 30, 1, 2, 0);
    push_event(display, 4096 + 31, 1, 1, 500000);
    int code, pressed;
    EXPECT_EQ(get_event_before(display, &code, &pressed, 1, 800000), 0);
    EXPECT_EQ(get_event_before(display, &code, &pressed, 1, 999999), 0);
    ASSERT_EQ(get_event_before(display, &code, &pressed, 2, 0), 1);
    EXPECT_EQ(code, 4096 + 30);
    ASSERT_EQ(get_event_before(display, &code, &pressed, 2, 0), 1);
    EXPECT_EQ(code, 4096 + 31);
    EXPECT_EQ(get_event_before(display, &code, &pressed, 2, 0), 0);
}

TEST_F(input_events_test, keys_arrive_as_set_one_codes_stamped_no_later_than_now)
{
    struct Case {
        SDL_Scancode scancode;
        int code;
    };
    // Extended keys add 256 to their base code: right Ctrl is 256 + 29 = 285. Pause has the plain
    // 69 and Num Lock 256 + 69 = 325, so the two must not be swapped.
    const Case cases[] = {
        {SDL_SCANCODE_X, 4096 + 45},
        {SDL_SCANCODE_N, 4096 + 49},
        {SDL_SCANCODE_M, 4096 + 50},
        {SDL_SCANCODE_RCTRL, 4096 + 285},
        {SDL_SCANCODE_PAUSE, 4096 + 69},
        {SDL_SCANCODE_NUMLOCKCLEAR, 4096 + 325},
        {SDL_SCANCODE_RALT, 4096 + 312},
        {SDL_SCANCODE_UP, 4096 + 328},
        {SDL_SCANCODE_F12, 4096 + 88},
        {SDL_SCANCODE_KP_0, 4096 + 82},
    };
    for (const Case& c : cases) {
        push_key(c.scancode, true);
        push_key(c.scancode, false);
        pump_window_messages(display);
        // The time is read after the pump, so an event stamped later than this would be held back
        // and fail the test.
        int now_s, now_us;
        get_time(&now_s, &now_us);
        int code, pressed;
        ASSERT_EQ(get_event_before(display, &code, &pressed, now_s, now_us), 1) << c.code;
        EXPECT_EQ(code, c.code);
        EXPECT_EQ(pressed, 1);
        ASSERT_EQ(get_event_before(display, &code, &pressed, now_s, now_us), 1);
        EXPECT_EQ(code, c.code);
        EXPECT_EQ(pressed, 0);
        EXPECT_TRUE(take_all().empty()) << c.code;
    }
    // Keys without a set-1 code give nothing.
    push_key(SDL_SCANCODE_AC_BOOKMARKS, true);
    // Bookmarks does have a code, 0x166, so the single event expected shows that only the memory
    // key was dropped.
    push_key(SDL_SCANCODE_KP_MEMSTORE, true);
    EXPECT_EQ(take_all(), (std::vector<taken_event>{{4096 + 0x166, 1}}));
}

TEST_F(input_events_test, control_keys_also_type_their_character_on_every_press)
{
    struct Case {
        SDL_Scancode scancode;
        int key;
        int character;
    };
    const Case cases[] = {
        {SDL_SCANCODE_TAB, 4096 + 15, 9},
        {SDL_SCANCODE_BACKSPACE, 4096 + 14, 8},
        {SDL_SCANCODE_RETURN, 4096 + 28, 13},
        {SDL_SCANCODE_KP_ENTER, 4096 + 284, 13},
        {SDL_SCANCODE_ESCAPE, 4096 + 1, 27},
        {SDL_SCANCODE_DELETE, 4096 + 339, 127},
    };
    // Three key events become five entries: each press, the repeat included, is followed at once
    // by its character, and a character has no release. Return and keypad Enter differ in key code
    // but both type 13.
    for (const Case& c : cases) {
        push_key(c.scancode, true);
        push_key(c.scancode, true); // auto-repeat
        push_key(c.scancode, false);
        EXPECT_EQ(take_all(),
            (std::vector<taken_event>{
                {c.key, 1}, {c.character, 1}, {c.key, 1}, {c.character, 1}, {c.key, 0}}))
            << c.character;
    }
}

TEST_F(input_events_test, text_arrives_as_characters_without_releases)
{
    SDL_Event event = {};
    event.type = SDL_TEXTINPUT;
    // 'a', e-acute (one byte in the game's character set), the euro sign (none) and '!'.
    SDL_strlcpy(event.text.text, "a\xc3\xa9\xe2\x82\xac!", sizeof event.text.text);
    // Seven bytes of UTF-8 give three events. The two bytes of e-acute join into 0xe9, and the
    // three of the euro sign are skipped without losing the '!' after them.
    SDL_PushEvent(&event);
    EXPECT_EQ(take_all(), (std::vector<taken_event>{{'a', 1}, {0xe9, 1}, {'!', 1}}));
}

TEST_F(input_events_test, mouse_buttons_and_the_close_button)
{
    // Left, middle and right give 8192, 8193 and 8194 in that order. The fourth button gives
    // nothing, so the expected list has no entry for it.
    for (int button : {SDL_BUTTON_LEFT, SDL_BUTTON_MIDDLE, SDL_BUTTON_RIGHT, SDL_BUTTON_X1}) {
        SDL_Event event = {};
        event.type = SDL_MOUSEBUTTONDOWN;
        event.button.button = Uint8(button);
        SDL_PushEvent(&event);
        event.type = SDL_MOUSEBUTTONUP;
        SDL_PushEvent(&event);
    }
    SDL_Event close = {};
    close.type = SDL_WINDOWEVENT;
    close.window.event = SDL_WINDOWEVENT_CLOSE;
    close.window.windowID = display->window_id + 1; // another window's
    // This one must be ignored; only the second close, with the display's own window id, yields
    // the single 57005.
    SDL_PushEvent(&close);
    close.window.windowID = display->window_id;
    SDL_PushEvent(&close);
    EXPECT_EQ(take_all(),
        (std::vector<taken_event>{
            {8192, 1}, {8192, 0}, {8193, 1}, {8193, 0}, {8194, 1}, {8194, 0}, {57005, 1}}));
}

TEST_F(input_events_test, events_beyond_a_full_ring_wait_instead_of_being_lost)
{
    // 150 throttle presses and releases: the ring must not end on a lost release.
    for (int i = 0; i < 150; i++) {
        push_key(SDL_SCANCODE_X, true);
        push_key(SDL_SCANCODE_X, false);
    }
    pump_window_messages(display);
    // The pump may stop up to two entries short of full, as a control key's press takes two at
    // once. At least 44 of the 300 events then still wait in SDL's queue and move over as take_all
    // frees room.
    EXPECT_LE(event_ring_room(display), 2);
    std::vector<taken_event> events = take_all();
    ASSERT_EQ(events.size(), 300u);
    // Even entries are presses and odd ones releases, so one lost or swapped event would upset all
    // that follow.
    for (size_t i = 0; i < events.size(); i++)
        EXPECT_EQ(events[i], (taken_event{4096 + 45, i % 2 == 0})) << i;
}

TEST_F(input_events_test, a_closing_display_takes_no_more_events)
{
    push_key(SDL_SCANCODE_X, true);
    // The key press is already waiting in SDL's queue, yet nothing may come out while the flag is
    // set. It is cleared again so that TearDown closes the display from its usual state.
    display->closing = 1;
    EXPECT_TRUE(take_all().empty());
    display->closing = 0;
}

} // namespace

// Joysticks (SDL's virtual joysticks), device ids and names, axes and buttons, on SDL's dummy
// video driver.
#include "platform/clock.h"
#include "platform/display.h"
#include "platform/input_devices.h"
#include "platform/input_events.h"
#include "platform/options.h"

#include "support/log_capture.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

// A test attaches its sticks and sets its options first and calls open() afterwards, as the
// display builds its device list from what it finds then. The fixture owns both the display and
// the handles in sticks.
struct input_devices_test : testing::Test {
    std::vector<SDL_Joystick*> sticks;
    zepl_display* display = nullptr;

    void SetUp() override
    {
        // The driver has to be named before open_display starts SDL's video, and the joystick
        // subsystem has to run before a virtual stick can be attached.
        setenv("SDL_VIDEODRIVER", "dummy", 1);
        ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_JOYSTICK), 0);
        begin_log_capture();
    }
    void TearDown() override
    {
        // The order runs from user to provider: the display lets go of its devices, the test
        // closes its own handles, and only then are the sticks detached and the subsystem stopped.
        close_display(display);
        for (SDL_Joystick* stick : sticks)
            SDL_JoystickClose(stick);
        // Indexes close up after each detach, so taking index 0 until none is left removes every
        // stick. One left over would turn up in the next test's device list.
        while (SDL_NumJoysticks() > 0)
            SDL_JoystickDetachVirtual(0);
        SDL_QuitSubSystem(SDL_INIT_JOYSTICK);
        end_log_capture();
        // The options are a global; without this a test's "[dinput:no]" would hide the sticks of
        // later tests.
        options_text = nullptr;
    }

    // A virtual joystick with the test's own handle, to move its axes and buttons.
    SDL_Joystick* attach(const char* name, int axes, int buttons)
    {
        SDL_VirtualJoystickDesc desc = {};
        desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
        desc.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
        desc.naxes = Uint16(axes);
        desc.nbuttons = Uint16(buttons);
        desc.name = name;
        int index = SDL_JoystickAttachVirtualEx(&desc);
        EXPECT_GE(index, 0) << SDL_GetError();
        // SDL counts the opens of a joystick, so this handle stays good for moving the stick
        // whether or not the display has it open too.
        SDL_Joystick* stick = SDL_JoystickOpen(index);
        EXPECT_NE(stick, nullptr);
        sticks.push_back(stick);
        return stick;
    }

    void open()
    {
        display = open_display("Tarnel devices", 320, 240, 24);
        ASSERT_NE(display, nullptr);
    }

    // Follows the display's linked list from its head, so the result also shows the order of the
    // devices.
    std::vector<std::string> device_names()
    {
        std::vector<std::string> names;
        for (input_device* device = display->devices; device; device = device->next)
            names.push_back(device->name);
        return names;
    }

    int code_of(const char* name)
    {
        // Gives 0 for a refused name. A name accepted without a code being written would show up
        // as -1.
        int code = -1;
        return control_code_by_name(display, &code, name) ? code : 0;
    }
};

TEST_F(input_devices_test, two_sticks_of_one_name_are_numbered_and_get_their_own_ids)
{
    attach("Joystick 1", 2, 4);
    attach("Joystick 1", 3, 2);
    open();
    // The space in "Joystick 1" is dropped and the second stick of that name gets "#2". The list
    // runs from the newest device back to the first stick attached.
    EXPECT_EQ(device_names(), (std::vector<std::string>{"cursor", "Joystick1#2", "Joystick1"}));
    input_device* first = find_device(display, "Joystick1");
    input_device* second = find_device(display, "Joystick1#2");
    ASSERT_TRUE(first && second);
    EXPECT_NE(first->id, second->id);
    EXPECT_EQ(first->axis_count, 2);
    EXPECT_EQ(first->button_count, 4);
    EXPECT_EQ(second->axis_count, 3);

    std::vector<std::string> names;
    // A null pointer ends the names. They start with the first stick, the reverse of the device
    // list, and leave out the cursor's axes.
    for (const char** name = get_control_names(display); *name; name++)
        names.push_back(*name);
    EXPECT_EQ(names,
        (std::vector<std::string>{"Joystick1 axis 0", "Joystick1 axis 1", "Joystick1#2 axis 0",
            "Joystick1#2 axis 1", "Joystick1#2 axis 2"}));
}

TEST_F(input_devices_test, axes_open_by_name_and_read_the_stick)
{
    SDL_Joystick* stick = attach("Joystick 1", 2, 2);
    SDL_Joystick* other = attach("Pad", 1, 0);
    open();
    // Indexes run from 0 to 1 on this stick, so 2 and -1 are both refused. Pad is the second stick
    // attached, yet "joystick-b-x" does not reach it.
    EXPECT_EQ(open_axis(display, "Joystick1.axis[2]"), nullptr);
    EXPECT_EQ(open_axis(display, "Joystick1.axis[-1]"), nullptr);
    EXPECT_EQ(open_axis(display, "Joystick2.axis[0]"), nullptr);
    EXPECT_EQ(open_axis(display, "joystick-b-x"), nullptr);
    input_axis* x = open_axis(display, "joystick-a-x");
    input_axis* y = open_axis(display, "Joystick1 axis 1");
    input_axis* pad = open_axis(display, "Pad.axis[0]");
    ASSERT_TRUE(x && y && pad);
    EXPECT_EQ(x->device, find_device(display, "Joystick1"));
    EXPECT_EQ(x->index, 0);
    EXPECT_EQ(y->index, 1);

    // SDL applies virtual axis values at its next joystick update. The test calls none, so
    // read_axis has to bring the state up to date itself.
    SDL_JoystickSetVirtualAxis(stick, 0, 12000);
    SDL_JoystickSetVirtualAxis(stick, 1, -32768);
    SDL_JoystickSetVirtualAxis(other, 0, 32767);
    EXPECT_EQ(read_axis(x), 12000);
    // The lowest raw value, -32768, is read as -32767, which makes the range the same on both
    // sides of zero.
    EXPECT_EQ(read_axis(y), -32767);
    EXPECT_EQ(read_axis(pad), 32767);

    // A second handle of the same axis keeps the device's axes open when the first closes.
    input_axis* again = open_axis(display, "Joystick1.axis[0]");
    ASSERT_NE(again, nullptr);
    // x, y and again all count on Joystick1; the pad's axis counts on its own device. Closing x
    // leaves 2, and closing the other two brings the count to 0.
    EXPECT_EQ(x->device->axis_references, 3);
    close_axis(x);
    EXPECT_EQ(again->device->axis_references, 2);
    EXPECT_EQ(read_axis(again), 12000);
    close_axis(again);
    close_axis(y);
    EXPECT_EQ(find_device(display, "Joystick1")->axis_references, 0);
    close_axis(pad);
}

TEST_F(input_devices_test, named_buttons_queue_presses_and_releases_in_order)
{
    SDL_Joystick* stick = attach("Joystick 1", 2, 3);
    open();
    input_device* device = find_device(display, "Joystick1");
    ASSERT_NE(device, nullptr);

    // Unnamed buttons stay quiet.
    SDL_JoystickSetVirtualButton(stick, 1, 1);
    SDL_JoystickUpdate();
    int code, pressed;
    EXPECT_EQ(get_event(display, &code, &pressed), 0);
    SDL_JoystickSetVirtualButton(stick, 1, 0);
    SDL_JoystickUpdate();

    // With three buttons the last index is 2. 4294967297 is 2^32 + 1 and would become the valid
    // index 1 if cut to 32 bits, so it must be refused at full width.
    EXPECT_EQ(code_of("Joystick1.key[3]"), 0);
    EXPECT_EQ(code_of("Joystick1.key[256]"), 0);
    EXPECT_EQ(code_of("Joystick1.key[4294967297]"), 0);
    EXPECT_EQ(device->buttons_on, 0);
    // This form counts buttons from one, so "joystick-a-2" is the same control as "Joystick1
    // button 1". Looking the name up is also what switches the device's buttons on; the refused
    // names above did not.
    int button = code_of("joystick-a-2");
    EXPECT_EQ(button, device->id | 1);
    EXPECT_EQ(device->buttons_on, 1);
    EXPECT_EQ(code_of("Joystick1 button 1"), button);
    EXPECT_STREQ(control_name_by_code(display, button), "Joystick1 button 1");
    // Empties the ring so that only the press and release below are left to read.
    while (get_event(display, &code, &pressed)) {}

    // Each change needs an update of its own: a press and release between two updates would leave
    // the state as it was and give no event.
    SDL_JoystickSetVirtualButton(stick, 1, 1);
    SDL_JoystickUpdate();
    SDL_JoystickSetVirtualButton(stick, 1, 0);
    SDL_JoystickUpdate();
    // SDL stamps in whole milliseconds on a clock of its own: "now" must lie clearly after them.
    SDL_Delay(3);
    int now_s, now_us;
    get_time(&now_s, &now_us);
    ASSERT_EQ(get_event_before(display, &code, &pressed, now_s, now_us), 1);
    EXPECT_EQ(code, button);
    EXPECT_EQ(pressed, 1);
    ASSERT_EQ(get_event_before(display, &code, &pressed, now_s, now_us), 1);
    EXPECT_EQ(code, button);
    EXPECT_EQ(pressed, 0);
    EXPECT_EQ(get_event(display, &code, &pressed), 0);
}

TEST_F(input_devices_test, long_names_are_cut_so_their_button_names_read_back)
{
    // Names are cut to 63 characters. The numbered twin keeps 61 of them to fit "#2" within the
    // same length, so the two stay distinct.
    std::string long_name(70, 'J');
    attach(long_name.c_str(), 1, 2);
    attach(long_name.c_str(), 1, 2);
    open();
    std::vector<std::string> names = device_names();
    ASSERT_EQ(names.size(), 3u);
    EXPECT_EQ(names[2], std::string(63, 'J'));
    EXPECT_EQ(names[1], std::string(61, 'J') + "#2");
    for (input_device* device = display->devices; device; device = device->next) {
        if (!device->button_count)
            continue;
        // Takes the code to a name and back, then tries the ".key[1]" form, as a name cut at the
        // wrong place would no longer find its device.
        const char* name = control_name_by_code(display, device->id | 1);
        ASSERT_NE(name, nullptr);
        EXPECT_EQ(code_of(name), device->id | 1) << name;
        EXPECT_EQ(code_of((std::string(device->name) + ".key[1]").c_str()), device->id | 1);
    }
}

TEST_F(input_devices_test, buttons_beyond_256_are_left_out)
{
    attach("Big Box", 1, 300);
    open();
    input_device* device = find_device(display, "BigBox");
    ASSERT_NE(device, nullptr);
    // Of the 300 buttons reported the first 256 are kept, so 255 is the last index that has a
    // code.
    EXPECT_EQ(device->button_count, 256);
    EXPECT_NE(captured_log().find("Wow! This thing has a lot of buttons!\n"), std::string::npos);
    EXPECT_EQ(code_of("BigBox.key[255]"), device->id | 255);
}

// An id fills bits 16 to 30: "ab" gives 0x6261, shifted to 0x62610000. That keeps codes positive
// and leaves the low 16 bits free for the button number.
TEST_F(input_devices_test, device_ids_are_15_bit_and_unique)
{
    open();
    // "ab": odd sum 'b', even sum 'a'.
    EXPECT_EQ(make_device_id(display, "ab"), (('b' * 256 + 'a') & 0x7fff) << 16);
    // Bytes above 0x7f are negative where char is signed; the id must come out positive all the
    // same, with its low 16 bits clear.
    for (const char* name : {"\xff\xfe\xfd", "\x80", "Jo\xc3\xbcstick"}) {
        int id = make_device_id(display, name);
        EXPECT_GT(id, 0) << name;
        EXPECT_EQ(id & 0xffff, 0);
    }
    // A clash takes the next free id; an id of 0 is never given.
    input_device* cursor = find_device(display, "cursor");
    ASSERT_NE(cursor, nullptr);
    EXPECT_EQ(make_device_id(display, "cursor"), cursor->id + (1 << 16));
    EXPECT_EQ(make_device_id(display, ""), 1 << 16);
}

TEST_F(input_devices_test, without_joysticks_only_the_cursor_is_there)
{
    attach("Joystick 1", 2, 2);
    // Set before open(), so the attached stick is left out when the display gathers its devices.
    options_text = "[dinput:no]";
    open();
    EXPECT_EQ(device_names(), (std::vector<std::string>{"cursor"}));
    EXPECT_EQ(open_axis(display, "joystick-a-x"), nullptr);
    input_axis* x = open_axis(display, "cursor-x");
    input_axis* y = open_axis(display, "cursor.axis[1]");
    ASSERT_TRUE(x && y);
    EXPECT_EQ(open_axis(display, "cursor.axis[2]"), nullptr);
    close_axis(x);
    close_axis(y);
    // With no sticks the list is present but empty: its first entry is already the closing null,
    // even though the cursor's axes open by name.
    ASSERT_NE(get_control_names(display), nullptr);
    EXPECT_EQ(get_control_names(display)[0], nullptr);
}

} // namespace

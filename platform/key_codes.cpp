// SDL scancodes (USB HID usages) to PC set-1 scan codes, after the standard HID to set-1
// translation, with Pause and Num Lock as the game's key table expects them.
#include "platform/key_codes.h"

#include <SDL.h>

namespace {

// Keys with the E0 prefix in set 1 share their low byte with other keys, and this bit tells them
// apart. Keypad 6 is 0x4d, or 77, and the right arrow is 0x14d, or 333. All indices stay below
// 512, the key_code_count, so added to key_code_base these two give the control codes 4173 and
// 4429.
constexpr int extended = 0x100;

// Pairs a physical key with its key index. The scancode stands for a position on the keyboard, so
// the table holds for any layout; the letters are those of a US keyboard.
struct key_translation {
    SDL_Scancode scancode;
    int index;
};

// Where two scancodes share a set-1 code the first one here names it.
const key_translation translations[] = {
    {SDL_SCANCODE_A, 0x1e},
    {SDL_SCANCODE_B, 0x30},
    {SDL_SCANCODE_C, 0x2e},
    {SDL_SCANCODE_D, 0x20},
    {SDL_SCANCODE_E, 0x12},
    {SDL_SCANCODE_F, 0x21},
    {SDL_SCANCODE_G, 0x22},
    {SDL_SCANCODE_H, 0x23},
    {SDL_SCANCODE_I, 0x17},
    {SDL_SCANCODE_J, 0x24},
    {SDL_SCANCODE_K, 0x25},
    {SDL_SCANCODE_L, 0x26},
    {SDL_SCANCODE_M, 0x32},
    {SDL_SCANCODE_N, 0x31},
    {SDL_SCANCODE_O, 0x18},
    {SDL_SCANCODE_P, 0x19},
    {SDL_SCANCODE_Q, 0x10},
    {SDL_SCANCODE_R, 0x13},
    {SDL_SCANCODE_S, 0x1f},
    {SDL_SCANCODE_T, 0x14},
    {SDL_SCANCODE_U, 0x16},
    {SDL_SCANCODE_V, 0x2f},
    {SDL_SCANCODE_W, 0x11},
    {SDL_SCANCODE_X, 0x2d},
    {SDL_SCANCODE_Y, 0x15},
    {SDL_SCANCODE_Z, 0x2c},
    {SDL_SCANCODE_1, 0x02},
    {SDL_SCANCODE_2, 0x03},
    {SDL_SCANCODE_3, 0x04},
    {SDL_SCANCODE_4, 0x05},
    {SDL_SCANCODE_5, 0x06},
    {SDL_SCANCODE_6, 0x07},
    {SDL_SCANCODE_7, 0x08},
    {SDL_SCANCODE_8, 0x09},
    {SDL_SCANCODE_9, 0x0a},
    {SDL_SCANCODE_0, 0x0b},
    {SDL_SCANCODE_RETURN, 0x1c},
    {SDL_SCANCODE_ESCAPE, 0x01},
    {SDL_SCANCODE_BACKSPACE, 0x0e},
    {SDL_SCANCODE_TAB, 0x0f},
    {SDL_SCANCODE_SPACE, 0x39},
    {SDL_SCANCODE_MINUS, 0x0c},
    {SDL_SCANCODE_EQUALS, 0x0d},
    {SDL_SCANCODE_LEFTBRACKET, 0x1a},
    {SDL_SCANCODE_RIGHTBRACKET, 0x1b},
    {SDL_SCANCODE_BACKSLASH, 0x2b},
    {SDL_SCANCODE_NONUSHASH, 0x2b},
    {SDL_SCANCODE_SEMICOLON, 0x27},
    {SDL_SCANCODE_APOSTROPHE, 0x28},
    {SDL_SCANCODE_GRAVE, 0x29},
    {SDL_SCANCODE_COMMA, 0x33},
    {SDL_SCANCODE_PERIOD, 0x34},
    {SDL_SCANCODE_SLASH, 0x35},
    {SDL_SCANCODE_CAPSLOCK, 0x3a},
    {SDL_SCANCODE_F1, 0x3b},
    {SDL_SCANCODE_F2, 0x3c},
    {SDL_SCANCODE_F3, 0x3d},
    {SDL_SCANCODE_F4, 0x3e},
    {SDL_SCANCODE_F5, 0x3f},
    {SDL_SCANCODE_F6, 0x40},
    {SDL_SCANCODE_F7, 0x41},
    {SDL_SCANCODE_F8, 0x42},
    {SDL_SCANCODE_F9, 0x43},
    {SDL_SCANCODE_F10, 0x44},
    {SDL_SCANCODE_F11, 0x57},
    {SDL_SCANCODE_F12, 0x58},
    {SDL_SCANCODE_PRINTSCREEN, extended | 0x37},
    {SDL_SCANCODE_SCROLLLOCK, 0x46},
    {SDL_SCANCODE_PAUSE, 0x45},
    {SDL_SCANCODE_INSERT, extended | 0x52},
    {SDL_SCANCODE_HOME, extended | 0x47},
    {SDL_SCANCODE_PAGEUP, extended | 0x49},
    {SDL_SCANCODE_DELETE, extended | 0x53},
    {SDL_SCANCODE_END, extended | 0x4f},
    {SDL_SCANCODE_PAGEDOWN, extended | 0x51},
    {SDL_SCANCODE_RIGHT, extended | 0x4d},
    {SDL_SCANCODE_LEFT, extended | 0x4b},
    {SDL_SCANCODE_DOWN, extended | 0x50},
    {SDL_SCANCODE_UP, extended | 0x48},
    {SDL_SCANCODE_NUMLOCKCLEAR, extended | 0x45},
    {SDL_SCANCODE_KP_DIVIDE, extended | 0x35},
    {SDL_SCANCODE_KP_MULTIPLY, 0x37},
    {SDL_SCANCODE_KP_MINUS, 0x4a},
    {SDL_SCANCODE_KP_PLUS, 0x4e},
    {SDL_SCANCODE_KP_ENTER, extended | 0x1c},
    {SDL_SCANCODE_KP_1, 0x4f},
    {SDL_SCANCODE_KP_2, 0x50},
    {SDL_SCANCODE_KP_3, 0x51},
    {SDL_SCANCODE_KP_4, 0x4b},
    {SDL_SCANCODE_KP_5, 0x4c},
    {SDL_SCANCODE_KP_6, 0x4d},
    {SDL_SCANCODE_KP_7, 0x47},
    {SDL_SCANCODE_KP_8, 0x48},
    {SDL_SCANCODE_KP_9, 0x49},
    {SDL_SCANCODE_KP_0, 0x52},
    {SDL_SCANCODE_KP_PERIOD, 0x53},
    {SDL_SCANCODE_NONUSBACKSLASH, 0x56},
    {SDL_SCANCODE_APPLICATION, extended | 0x5d},
    {SDL_SCANCODE_POWER, extended | 0x5e},
    {SDL_SCANCODE_KP_EQUALS, 0x59},
    {SDL_SCANCODE_F13, 0x64},
    {SDL_SCANCODE_F14, 0x65},
    {SDL_SCANCODE_F15, 0x66},
    {SDL_SCANCODE_F16, 0x67},
    {SDL_SCANCODE_F17, 0x68},
    {SDL_SCANCODE_F18, 0x69},
    {SDL_SCANCODE_F19, 0x6a},
    {SDL_SCANCODE_F20, 0x6b},
    {SDL_SCANCODE_F21, 0x6c},
    {SDL_SCANCODE_F22, 0x6d},
    {SDL_SCANCODE_F23, 0x6e},
    {SDL_SCANCODE_F24, 0x76},
    {SDL_SCANCODE_MUTE, extended | 0x20},
    {SDL_SCANCODE_VOLUMEUP, extended | 0x30},
    {SDL_SCANCODE_VOLUMEDOWN, extended | 0x2e},
    {SDL_SCANCODE_KP_COMMA, 0x7e},
    {SDL_SCANCODE_INTERNATIONAL1, 0x73},
    {SDL_SCANCODE_INTERNATIONAL2, 0x70},
    {SDL_SCANCODE_INTERNATIONAL3, 0x7d},
    {SDL_SCANCODE_INTERNATIONAL4, 0x79},
    {SDL_SCANCODE_INTERNATIONAL5, 0x7b},
    {SDL_SCANCODE_INTERNATIONAL6, 0x5c},
    {SDL_SCANCODE_LANG3, 0x78},
    {SDL_SCANCODE_LANG4, 0x77},
    {SDL_SCANCODE_SYSREQ, 0x54},
    {SDL_SCANCODE_LCTRL, 0x1d},
    {SDL_SCANCODE_LSHIFT, 0x2a},
    {SDL_SCANCODE_LALT, 0x38},
    {SDL_SCANCODE_LGUI, extended | 0x5b},
    {SDL_SCANCODE_RCTRL, extended | 0x1d},
    {SDL_SCANCODE_RSHIFT, 0x36},
    {SDL_SCANCODE_RALT, extended | 0x38},
    {SDL_SCANCODE_RGUI, extended | 0x5c},
    {SDL_SCANCODE_AUDIONEXT, extended | 0x19},
    {SDL_SCANCODE_AUDIOPREV, extended | 0x10},
    {SDL_SCANCODE_AUDIOSTOP, extended | 0x24},
    {SDL_SCANCODE_AUDIOPLAY, extended | 0x22},
    {SDL_SCANCODE_AUDIOMUTE, extended | 0x20},
    {SDL_SCANCODE_MEDIASELECT, extended | 0x6d},
    {SDL_SCANCODE_MAIL, extended | 0x6c},
    {SDL_SCANCODE_CALCULATOR, extended | 0x21},
    {SDL_SCANCODE_COMPUTER, extended | 0x6b},
    {SDL_SCANCODE_AC_SEARCH, extended | 0x65},
    {SDL_SCANCODE_AC_HOME, extended | 0x32},
    {SDL_SCANCODE_AC_BACK, extended | 0x6a},
    {SDL_SCANCODE_AC_FORWARD, extended | 0x69},
    {SDL_SCANCODE_AC_STOP, extended | 0x68},
    {SDL_SCANCODE_AC_REFRESH, extended | 0x67},
    {SDL_SCANCODE_AC_BOOKMARKS, extended | 0x66},
    {SDL_SCANCODE_SLEEP, extended | 0x5f},
};

} // namespace

// Gives the key index, to which key_code_base is added for a control code. The result for a key
// without a row is -1, which no row uses, so callers must test for it before adding the base. A
// negative or unknown scancode needs no check of its own, as it simply matches nothing.
int key_index_from_scancode(int scancode)
{
    // A plain search from the top. Each scancode has one row, so the order of the rows does not
    // matter in this direction.
    for (const key_translation& t : translations)
        if (t.scancode == scancode)
            return t.index;
    return -1;
}

// The reverse lookup, which does not always return the scancode that went in.
// SDL_SCANCODE_NONUSHASH maps to 0x2b, and 0x2b comes back as SDL_SCANCODE_BACKSLASH, because that
// row stands first. In the same way SDL_SCANCODE_AUDIOMUTE comes back as SDL_SCANCODE_MUTE.
// Reordering such rows changes which key lends its name to the shared index.
int scancode_from_key_index(int index)
{
    for (const key_translation& t : translations)
        if (t.index == index)
            return t.scancode;
    return SDL_SCANCODE_UNKNOWN;
}

// Names a key for display and returns an empty string, not null, when there is none. The text
// follows the keyboard layout in force at the call: index 0x15 is "Y" on a US layout and "Z" on a
// German one. SDL may reuse the buffer behind a key name on its next call, so a caller that keeps
// the text must copy it.
const char* layout_key_name(int index)
{
    SDL_Scancode scancode = SDL_Scancode(scancode_from_key_index(index));
    // Indices without a row, such as 0, end here and do not reach SDL.
    if (scancode == SDL_SCANCODE_UNKNOWN)
        return "";
    // The layout's key first, as the label on the key cap; the scancode's own name otherwise.
    const char* name = SDL_GetKeyName(SDL_GetKeyFromScancode(scancode));
    // SDL gives an empty string rather than null for a key without a name, so both are tested
    // before falling back.
    if (!name || !*name)
        name = SDL_GetScancodeName(scancode);
    return name ? name : "";
}

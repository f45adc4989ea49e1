// Names of control codes both ways: the special controls, the keyboard layout's key names, the
// built-in English key names, hexadecimal scan codes and device buttons; aliases and interning.
#include "platform/display.h"
#include "platform/growable_array.h"
#include "platform/input_devices.h"
#include "platform/input_events.h"
#include "platform/key_codes.h"
#include "platform/log.h"

#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// Turns control names into codes and codes back into names. A name first passes through the alias
// list, then is sought among the special controls, the layout's key names and the built-in English
// ones, and last is read as a hexadecimal scan code or a device button. The way back tries the
// same sources in the same order, without aliases. Layout names are fetched on first use and kept
// until forget_system_key_names. Made-up and fetched names are interned, so the pointers handed
// out stay valid after the call.
struct named_code {
    const char* name;
    int code;
};

const named_code special_names[] = {
    {"Close", close_code},
    {"Mouse Left", mouse_left_code},
    {"Mouse Middle", mouse_middle_code},
    {"Mouse Right", mouse_right_code},
};

// English names by set-1 index (+ 256 for extended keys); the first pair of an index names it.
const named_code builtin_key_names[] = {
    {"Esc", 1},
    {"0", 11},
    {"1", 2},
    {"2", 3},
    {"3", 4},
    {"4", 5},
    {"5", 6},
    {"6", 7},
    {"7", 8},
    {"8", 9},
    {"9", 10},
    {"A", 30},
    {"B", 48},
    {"C", 46},
    {"D", 32},
    {"E", 18},
    {"F", 33},
    {"G", 34},
    {"H", 35},
    {"I", 23},
    {"J", 36},
    {"K", 37},
    {"L", 38},
    {"M", 50},
    {"N", 49},
    {"O", 24},
    {"P", 25},
    {"Q", 16},
    {"R", 19},
    {"S", 31},
    {"T", 20},
    {"U", 22},
    {"V", 47},
    {"W", 17},
    {"X", 45},
    {"Y", 21},
    {"Z", 44},
    {"-", 12},
    {"=", 13},
    {"[", 26},
    {"]", 27},
    {";", 39},
    {"'", 40},
    {"`", 41},
    {"\\", 43},
    {",", 51},
    {".", 52},
    {"/", 53},
    {"Backspace", 14},
    {"Tab", 15},
    {"Enter", 28},
    {"Left Ctrl", 29},
    {"Left Shift", 42},
    {"Right Shift", 54},
    {"Space", 57},
    {" ", 57},
    {"Caps Lock", 58},
    {"Right Ctrl", 285},
    {"Insert", 338},
    {"Delete", 339},
    {"Home", 327},
    {"End", 335},
    {"Page Up", 329},
    {"Page Down", 337},
    {"Up", 328},
    {"Down", 336},
    {"Left", 331},
    {"Right", 333},
    {"F1", 59},
    {"F2", 60},
    {"F3", 61},
    {"F4", 62},
    {"F5", 63},
    {"F6", 64},
    {"F7", 65},
    {"F8", 66},
    {"F9", 67},
    {"F10", 68},
    {"F11", 87},
    {"F12", 88},
    {"Pause", 69},
    {"Num Lock", 325},
    {"Keypad /", 309},
    {"Keypad *", 55},
    {"Keypad -", 74},
    {"Keypad 7", 71},
    {"Keypad 8", 72},
    {"Keypad 9", 73},
    {"Keypad +", 78},
    {"Keypad 4", 75},
    {"Keypad 5", 76},
    {"Keypad 6", 77},
    {"Keypad 1", 79},
    {"Keypad 2", 80},
    {"Keypad 3", 81},
    {"Keypad Enter", 284},
    {"Keypad 0", 82},
    {"Keypad .", 83},
};

// Indexed by scan code and valid only after fill_system_key_names. An entry is then never null: a
// key without a name holds "".
const char* system_key_names[key_code_count];
int system_key_names_filled = 0;

struct alias {
    alias* next;
    const char* name;
    const char* target;
};
alias* aliases = nullptr;

// The text runs on past the one-byte array into the rest of its allocation, so a node cannot be
// copied by value.
struct interned {
    interned* next;
    char text[1];
};
// Kept in strcmp order without duplicates; intern_string relies on both. Nodes are never freed,
// because callers keep pointers into them.
interned* interned_texts = nullptr;

void fill_system_key_names()
{
    if (system_key_names_filled)
        return;
    for (int index = 0; index < key_code_count; index++) {
        const char* name = intern_string(layout_key_name(index));
        // A null here means that interning ran out of memory; the key then counts as nameless, so
        // readers can test the first character without a null check.
        system_key_names[index] = name ? name : "";
    }
    system_key_names_filled = 1;
}

int is_loose_blank(int c) { return c == '_' || isspace(c); }

// Exact or loose match of name in the three name groups, in their order.
int find_named_code(const char* name, int (*equal)(const char*, const char*), int* code)
{
    // The order decides who owns a name. If the layout calls index 21 "Z", then "Z" gives
    // key_code_base + 21, although the built-in table puts Z at 44.
    for (const named_code& special : special_names)
        if (equal(special.name, name)) {
            *code = special.code;
            return 1;
        }
    for (int index = 0; index < key_code_count; index++) {
        // A key without a name must not match the empty name.
        const char* key_name = system_key_names[index];
        if (*key_name && equal(key_name, name)) {
            *code = key_code_base + index;
            return 1;
        }
    }
    for (const named_code& builtin : builtin_key_names)
        if (equal(builtin.name, name)) {
            *code = key_code_base + builtin.code;
            return 1;
        }
    return 0;
}

int exactly_equal(const char* a, const char* b) { return strcmp(a, b) == 0; }

int loosely_equal(const char* a, const char* b) { return compare_control_names(a, b) == 0; }

// "0x" and a hexadecimal scan code of at most 511.
int parse_hex_key(const char* name, int* code)
{
    if (strncmp(name, "0x", 2) != 0)
        return 0;
    char* end;
    errno = 0;
    unsigned long value = strtoul(name + 2, &end, 16);
    // No digits, overflow and values past the key table all fail. "0x1c" gives 28, the index of
    // Enter.
    if (end == name + 2 || errno != 0 || value >= unsigned(key_code_count))
        return 0;
    *code = key_code_base + int(value);
    return 1;
}

} // namespace

// A device name (at most 63 characters) and a non-negative index in one of the forms
// "device<dot_form>index]" or "device <word_form> index".
int parse_device_control(const char* name, const char* dot_form, const char* word_form,
    char device[max_device_name + 1], int* index)
{
    char format[32];
    int at = -1;
    snprintf(format, sizeof format, "%%63[^.]%s%%n", dot_form);
    // %n does not count in sscanf's result, so a result of 1 only says that a device text was
    // read. That at is no longer -1 proves that the fixed text after it matched too. "joy.key[3]"
    // leaves "joy" in device and 8 in at, the offset of the 3.
    if (sscanf(name, format, device, &at) < 1 || at < 0) {
        // The blank before %n skips the space in front of the number: "joy button 3" gives at =
        // 11.
        snprintf(format, sizeof format, "%%63s %s %%n", word_form);
        at = -1;
        if (sscanf(name, format, device, &at) < 1 || at < 0)
            return 0;
    }
    char* end;
    errno = 0;
    long value = strtol(name + at, &end, 10);
    if (end == name + at || errno != 0 || value < 0 || value > INT_MAX)
        return 0;
    *index = int(value);
    return 1;
}

// Clears only the flag. The next lookup fetches the names anew, while pointers given out earlier
// stay good because interned texts remain.
void forget_system_key_names() { system_key_names_filled = 0; }

int control_code_by_name(zepl_display* display, int* code, const char* name)
{
    // One step only: an alias's target is not itself looked up as an alias.
    name = lookup_alias(name);
    fill_system_key_names();
    // The exact pass covers all three groups before the loose one starts, so a loose match in an
    // early group cannot hide an exact one in a later group. "mouse_left" finds "Mouse Left" in
    // the second pass.
    if (find_named_code(name, exactly_equal, code) || find_named_code(name, loosely_equal, code))
        return 1;
    if (parse_hex_key(name, code))
        return 1;

    char device_name[max_device_name + 1];
    int index;
    if (!parse_device_control(name, ".key[", "button", device_name, &index) ||
        index >= max_device_buttons)
        return 0;
    input_device* device = find_device(display, device_name);
    if (!device || index >= device->button_count)
        return 0;
    // Resolving a name has this side effect, but only once the device and the button are known to
    // exist.
    enable_device_buttons(device);
    *code = device->id | index;
    return 1;
}

const char* control_name_by_code(zepl_display* display, int code)
{
    fill_system_key_names();
    for (const named_code& special : special_names)
        if (special.code == code)
            return special.name;
    // Room for the 1000 characters of a device name allowed below, " button ", the number and the
    // terminator.
    char text[1100];
    if (code >= key_code_base && code < key_code_base + key_code_count) {
        int index = code - key_code_base;
        if (*system_key_names[index])
            return system_key_names[index];
        // Index 57 gives "Space", not " ", since "Space" stands first.
        for (const named_code& builtin : builtin_key_names)
            if (builtin.code == index)
                return builtin.name;
        // parse_hex_key reads this form back: index 200 becomes "0xc8".
        snprintf(text, sizeof text, "0x%x", index);
        return intern_string(text);
    }
    // Device ids must leave the low 16 bits clear, since a button's code is the id with the index
    // or'ed in. With an id of 0x30000, code 0x30005 is button 5.
    input_device* device = find_device_by_id(display, code & ~0xffff);
    if (!device)
        return nullptr;
    snprintf(text, sizeof text, "%.1000s button %d", device->name, code & 0xff);
    return intern_string(text);
}

int compare_control_names(const char* a, const char* b)
{
    for (; *a && *b; a++, b++) {
        // The casts matter: isspace and tolower are undefined for negative char values. Blanks
        // match one for one, so two spaces do not equal one underscore.
        int ca = is_loose_blank((unsigned char)*a) ? ' ' : tolower((unsigned char)*a);
        int cb = is_loose_blank((unsigned char)*b) ? ' ' : tolower((unsigned char)*b);
        if (ca != cb)
            return ca - cb;
    }
    // At least one text has ended here. Both ended gives 0; otherwise the shorter sorts first, as
    // "F1" before "F10".
    return (unsigned char)*a - (unsigned char)*b;
}

int add_alias(const char* name, const char* target)
{
    // A comparison of pointers, not texts: lookup_alias hands back its own argument when no alias
    // has that name. The first alias of a name therefore stays in force.
    if (lookup_alias(name) != name) {
        log_printf("Second alias for '%s' ('%s') ignored\n", name, target);
        return 0;
    }
    size_t name_size = strlen(name) + 1;
    size_t target_size = strlen(target) + 1;
    // One block holds the record and copies of both texts, so the caller's strings need not
    // outlive the call. For "cursor-x" the target starts 9 bytes after the name.
    alias* pair = static_cast<alias*>(malloc(sizeof(alias) + name_size + target_size));
    if (!pair) {
        log_printf("Can't alias %s to %s -- out of memory\n", name, target);
        return 0;
    }
    char* texts = reinterpret_cast<char*>(pair + 1);
    memcpy(texts, name, name_size);
    memcpy(texts + name_size, target, target_size);
    pair->name = texts;
    pair->target = texts + name_size;
    pair->next = aliases;
    aliases = pair;
    return 1;
}

const char* lookup_alias(const char* name)
{
    for (alias* pair = aliases; pair; pair = pair->next)
        if (strcmp(pair->name, name) == 0)
            return pair->target;
    return name;
}

const char* intern_string(const char* text)
{
    // link points at the pointer to change, so inserting at the head, in the middle or at the end
    // is the same step.
    interned** link = &interned_texts;
    for (; *link; link = &(*link)->next) {
        int order = strcmp((*link)->text, text);
        if (order == 0)
            return (*link)->text;
        // The list is sorted, so the text cannot come later, and a new node belongs right here.
        if (order > 0)
            break;
    }
    size_t size = strlen(text) + 1;
    interned* node = static_cast<interned*>(malloc(sizeof(interned) + size));
    if (!node)
        return nullptr;
    memcpy(node->text, text, size);
    node->next = *link;
    *link = node;
    return node->text;
}

int add_control_name(zepl_display* display, const char* name)
{
    // The list is closed once the display has opened.
    if (display->control_names)
        return 0;
    growable_array* names = &display->collecting_names;
    const char** listed = static_cast<const char**>(names->items);
    // A name already listed counts as success and is not added twice.
    for (int i = 0; i < names->count; i++)
        if (strcmp(listed[i], name) == 0)
            return 1;
    const char* stored = intern_string(name);
    if (!stored)
        return 0;
    return array_append(names, &stored);
}

// Null while the display is still opening. The display owns the array and frees it on closing.
const char** get_control_names(zepl_display* display) { return display->control_names; }

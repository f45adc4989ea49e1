// Keys of the keyboard as PC set-1 scan codes (+ 256 for extended keys), the numbering that
// control codes and stored key bindings use, and the keyboard layout's names for them.
#pragma once

// The set-1 index (0-511) of an SDL scancode, -1 for keys without one.
int key_index_from_scancode(int scancode);
// The SDL scancode of a set-1 index, 0 for none.
int scancode_from_key_index(int index);
// The current keyboard layout's name of the key, "" when it has none; valid until the next call.
const char* layout_key_name(int index);

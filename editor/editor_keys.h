// The editor's key table, for keys pressed with the pointer off the panel: the view, zoom and
// strength keys, undo, save and export, the digit modes and each mode's own keys.
#pragma once

// 1 when the key is one of the table's.
int editor_table_key(int code);

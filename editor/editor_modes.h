// The editing mode and the rules that go with it, shared by the keys and the panel.
#pragma once

// Changes the mode: the height edit is committed, and a tool held across the change ends.
void set_editor_mode(int mode);
// The modes whose strokes run from a line anchor.
bool is_line_mode(int mode);
void clear_line_anchor();
// The terrain's edit lock: no tool but the picks may change the track.
bool editing_locked();

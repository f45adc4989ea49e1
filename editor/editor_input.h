// The editor's input: every event of the editor view goes first to editor_key_event, and a press
// on the side panel, or any key while the pointer rests on it, to editor_panel_click. The keys
// change the view, the mode and the undo ring; the panel's widgets hold the tools' settings.
#pragma once

struct gate;

// Non-zero when the editor consumed the event; Tab never is, so the view can change.
int editor_key_event(int code, int pressed);
// Acts on the hovered widget with the control code.
void editor_panel_click(int code);
// The widget under the pointer becomes hovered_widget when the pointer has moved.
void refresh_editor_hover();
// The editor stops hearing the keys (a menu opens, the view changes): a held select ends as its
// release would, and the drag, the pan and the line anchor with it.
void end_editor_press();

// The end of a gate's direction handle: its position moved by its radius along its horizontal
// direction, or the position itself when that direction has no length.
void gate_handle(const gate* g, float* x, float* z);

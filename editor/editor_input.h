// The editor's input: every event of the editor view goes first to editor_key_event, and a press
// on the side panel, or any key while the pointer rests on it, to editor_panel_click
// (editor/panel_actions.h); other keys go to the key table (editor/editor_keys.h).
#pragma once

// Non-zero when the editor consumed the event; Tab never is, so the view can change.
int editor_key_event(int code, int pressed);
// The widget under the pointer becomes hovered_widget when the pointer has moved.
void refresh_editor_hover();
// The editor stops hearing the keys (a menu opens, the view changes): a held select ends as its
// release would, and the drag, the pan and the line anchor with it.
void end_editor_press();

// The editor links with the folders below it only, without the frame loop or the program's
// entry: its set-up on a track, its keys, its tick and its drawing.
#include "editor/editor.h"
#include "editor/editor_drawing.h"
#include "editor/editor_input.h"
#include "editor/editor_tick.h"

int main()
{
    // Taken, not called: the link resolves them and everything the library's files refer to.
    auto* volatile set_up = &init_editor;
    auto* volatile keys = &editor_key_event;
    auto* volatile tick = &update_editor;
    auto* volatile draw = &draw_editor;
    return !(set_up && keys && tick && draw);
}

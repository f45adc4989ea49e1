// The editor's work once per tick in the editor view: the hover over the panel, the pan while
// the pan key is held, the held code to a pressed panel widget, and the current mode's tool.
#pragma once

void update_editor();

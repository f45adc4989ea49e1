// The editor view: the track from above, the current mode's marks over it and the side panel
// with its text lines, drawn once per frame in the frame loop's editor view.
#pragma once

void draw_editor();

// The side panel's actions: a control code on the hovered widget changes its setting or runs its
// button (the mode, save, the gradient, switch point, statue and billboard buttons).
#pragma once

// Acts on the hovered widget with the control code.
void editor_panel_click(int code);

// The editor keeps no state yet; its tools arrive with the editor itself.
#include "editor/editor.h"

void init_editor(zepl_display*, terrain_data*) {}

void free_editor() {}

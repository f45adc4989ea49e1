// The menu state's start values: no page open.
#include "presentation/menu_state.h"

int menu_screen = -1;
int menu_focus = 0;
int menu_page_changed = 0;
int quit_requested = 0;

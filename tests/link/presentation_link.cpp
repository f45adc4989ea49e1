// Presentation links with the folders below it only, without the editor or the frame loop: the
// views, the HUD, the menus and the loading text.
#include "presentation/camera_view.h"
#include "presentation/loading_screen.h"
#include "presentation/menu_pages.h"
#include "presentation/race_hud.h"
#include "presentation/scene_drawing.h"

int main()
{
    // Taken, not called: the link resolves them and everything the library's files refer to.
    auto* volatile scene = &draw_scene;
    auto* volatile camera = &draw_camera_view;
    auto* volatile hud = &draw_race_hud;
    auto* volatile menu = &draw_menu;
    auto* volatile keys = &menu_key_event;
    auto* volatile loading = &show_loading_text;
    return !(scene && camera && hud && menu && keys && loading);
}

// The map's placement in the window, from the view centre, the Zoom slider and the window size.
#include "editor/editor_view.h"

#include "editor/editor.h"
#include "editor/editor_panel.h"
#include "presentation/projection.h"
#include "race/widget_keys.h"
#include "terrain/terrain_data.h"

#include <cmath>

namespace {

// The world size seen across the window's height.
float visible_height()
{
    float world = editor.terrain ? editor.terrain->world_size : 0.0f;
    return world * exp2f(-(float)zoom_slider.value);
}

} // namespace

world_point screen_to_world(float px, float py)
{
    // The halves are truncated, as the view is centred on whole pixels.
    int w2 = window_width / 2, h2 = window_height / 2;
    float height = window_height > 0 ? (float)window_height : 1.0f;
    return {(px - (float)w2) / height * visible_height() + editor.view_centre_x,
        (py - (float)h2) / height * visible_height() + editor.view_centre_z};
}

world_point cursor_point() { return screen_to_world((float)pointer_x, (float)pointer_y); }

float world_per_pixel()
{
    float world = editor.terrain ? editor.terrain->world_size : 0.0f;
    float height = window_height > 0 ? (float)window_height : 1.0f;
    return world / (exp2f((float)zoom_slider.value) * height);
}

float brush_radius() { return (float)radius_slider.value * world_per_pixel(); }

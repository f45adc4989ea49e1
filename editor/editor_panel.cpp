// The panel's widget records with their defaults, and the row placement that draw_editor uses
// and the input hit-tests.
#include "editor/editor_panel.h"

#include "editor/editor.h"
#include "editor/gradients.h"
#include "terrain/timing_gates.h"

namespace {

// Keeps the panel's settings and works out where its rows go. walk_editor_panel alone decides
// which rows a mode shows and in what order, and hands each to a visitor. layout_editor_panel is
// one such visitor: it turns panel units into window pixels and stores them in the widgets'
// rectangles through editor_panel_list, whose order must match the panel enum. The rectangles hold
// for one mode and one window height, so a change of either needs a new layout before the next hit
// test.
const char* const submode_names[] = {"Assign", "Raise Only", "Lower Only"};
const char* const segment_type_names[] = {"Line", "Curve"};
const char* const orientation_names[] = {"Copy", "Random", "Flow", "Flow2", "Uphill"};
const char* const hide_different_names[] = {"No", "Yes"};
const char* const level_names[] = {"Top", "Under Current", "Over Current", "Bottom"};

// Takes the array by reference, so the count follows the name list when a name is added, and a
// plain pointer doesn't compile.
template <int n>
constexpr int count_of(const char* const (&)[n])
{
    return n;
}

// Rows are 1.5 units apart, half a unit in from the panel's edge.
constexpr float row_pitch = 1.5f;
constexpr float left_margin = 0.5f;
constexpr float tile_swatch_indent = 0.5f;
constexpr float tile_swatch_drop = 4.5f;

} // namespace

// The index is the mode's number, so the order here must stay that of the mode constants.
button_widget mode_buttons[16] = {{"Raise", {}}, {"Lower", {}}, {"Smooth", {}}, {"Smudge", {}},
    {"Snap", {}}, {"Gradient Linear Paint", {}}, {"Gradient Linear Add", {}},
    {"Gradient Radial Paint", {}}, {"Gradient Radial Add", {}}, {"Gradient Placement", {}},
    {"Gradient Edit", {}}, {"Timing Gate", {}}, {"Billboards", {}}, {"Statues", {}},
    {"Tilemap Edit", {}}, {"Decals", {}}};
// The number after the count is the index of the chosen name, here 0 for "Assign".
choice_widget submode_choice = {"SubMode", submode_names, count_of(submode_names), 0, {}};
button_widget save_button = {"Save", {}};
// The numbers are value, step, minimum and maximum. Zoom is a power of two: the view shows
// world_size * 2^-zoom, so 1 shows half the world and -3 eight times its size.
slider_widget zoom_slider = {"Zoom", 1, 0.125, -3, 8, {}};
slider_widget strength_slider = {"Strength", 3, 0.25, -5, 5, {}};
// The share of the brush radius that forms its core: 0.5 of a radius of 64 gives 32.
slider_widget focus_slider = {"Focus", 0.5, 0.03125, 0, 1, {}};
// Counted in window pixels; the tools multiply it by the world size of a pixel, so a brush looks
// equally large at any zoom.
slider_widget radius_slider = {"Radius", 64, 1, 1, 128, {}};
// A multiple of the billboard's width, not a distance: a width of 6 at 1.5 puts copies at least 9
// units apart.
slider_widget billboard_spacing_slider = {"Spacing", 1, 0.25, 0.25, 1000, {}};
slider_widget billboard_height_slider = {"Height", 0, 0.25, -50, 50, {}};
button_widget new_gradient_button = {"New Gradient", {}};
button_widget copy_gradient_button = {"Copy Gradient", {}};
choice_widget segment_type_choice = {
    "Segment Type", segment_type_names, count_of(segment_type_names), 0, {}};
// 0 turns the snapping of profile points off.
slider_widget granularity_slider = {"Granularity", 0, 0.0625, 0, 1, {}};
button_widget set_from_terrain_button = {"Set From Terrain", {}};
button_widget flatten_button = {"Flatten", {}};
button_widget set_switch_point_button = {"Set AI Switch Point", {}};
button_widget clear_switch_point_button = {"Clear AI Switch Point", {}};
slider_widget tile_slider = {"Tile", 0, 1, 0, 255, {}};
button_widget snap_to_gradient_button = {"Snap to Gradient", {}};
slider_widget decal_spacing_slider = {"Spacing", 0.75, 0.0625, 0.25, 4, {}};
choice_widget orientation_choice = {
    "Orientation", orientation_names, count_of(orientation_names), 2, {}};
choice_widget hide_different_choice = {
    "Hide different", hide_different_names, count_of(hide_different_names), 0, {}};
choice_widget level_choice = {"Level", level_names, count_of(level_names), 2, {}};
button_widget dummy_button = {"dummy", {}};

// Entry k must be the rectangle of panel constant k. A swapped pair would still compile, but
// clicks would reach the wrong widget.
widget_rect* const editor_panel_list[panel_widget_count + 1] = {&mode_buttons[0].rect,
    &mode_buttons[1].rect, &mode_buttons[2].rect, &mode_buttons[3].rect, &mode_buttons[4].rect,
    &mode_buttons[5].rect, &mode_buttons[6].rect, &mode_buttons[7].rect, &mode_buttons[8].rect,
    &mode_buttons[9].rect, &mode_buttons[10].rect, &mode_buttons[11].rect, &mode_buttons[12].rect,
    &mode_buttons[13].rect, &mode_buttons[14].rect, &mode_buttons[15].rect, &submode_choice.rect,
    &save_button.rect, &zoom_slider.rect, &strength_slider.rect, &focus_slider.rect,
    &radius_slider.rect, &billboard_spacing_slider.rect, &billboard_height_slider.rect,
    &new_gradient_button.rect, &copy_gradient_button.rect, &segment_type_choice.rect,
    &granularity_slider.rect, &set_from_terrain_button.rect, &flatten_button.rect,
    &set_switch_point_button.rect, &clear_switch_point_button.rect, &tile_slider.rect,
    &snap_to_gradient_button.rect, &decal_spacing_slider.rect, &orientation_choice.rect,
    &hide_different_choice.rect, &level_choice.rect, &dummy_button.rect, nullptr};

// One row record is reused for the whole walk, so a visitor that wants to keep a row must copy it.
void walk_editor_panel(int mode, void (*visit)(const panel_row& row, void* context), void* context)
{
    panel_row row = {-1, -1, left_margin, 0.0f};
    auto next = [&](int entry, int text, float gap = row_pitch) {
        // The gap comes off before the visit, so the first row lies at y = -1.5 and the 22 fixed
        // rows end at -33.
        row.y -= gap;
        row.entry = entry;
        row.text = text;
        visit(row, context);
    };
    auto rows = [&](int first, int last) {
        for (int k = first; k <= last; k++)
            next(k, -1);
    };
    rows(0, panel_radius);
    next(-1, panel_text_actual_radius);
    next(-1, panel_text_actual_strength);
    const gradient* g = current_gradient_record();
    switch (mode) {
    case mode_billboards:
        rows(panel_billboard_spacing, panel_billboard_height);
        next(-1, panel_text_billboard_texture);
        break;
    case mode_gradient_placement:
        rows(panel_new_gradient, panel_copy_gradient);
        if (g)
            next(-1, panel_text_length);
        break;
    case mode_gradient_edit: {
        rows(panel_segment_type, panel_granularity);
        // The double gap leaves one row empty above the button.
        next(panel_set_from_terrain, -1, 2.0f * row_pitch);
        next(panel_flatten, -1);
        int k = editor.selected_point;
        // The slope needs a segment with the point's index and the height needs a point, so the
        // two are tested apart.
        if (g && k >= 0 && k < g->segment_types.count)
            next(-1, panel_text_slope);
        if (g && k >= 0 && k < profile_point_count(g))
            next(-1, panel_text_point_height);
        break;
    }
    case mode_timing_gate:
        next(-1, panel_text_switch_point);
        rows(panel_set_switch_point, panel_clear_switch_point);
        break;
    case mode_tilemap_edit:
        rows(panel_tile, panel_tile);
        // The swatch is 4 units square, half a unit in from the rows.
        row.x += tile_swatch_indent;
        // With the usual gap after it, the next row lies 4.5 + 1.5 = 6 units below the Tile
        // slider.
        row.y -= tile_swatch_drop;
        row.entry = -1;
        row.text = panel_tile_swatch;
        visit(row, context);
        // The record goes on to the text rows below, so the indent has to be undone.
        row.x -= tile_swatch_indent;
        break;
    case mode_statues:
        rows(panel_snap_to_gradient, panel_snap_to_gradient);
        break;
    case mode_decals:
        rows(panel_decal_spacing, panel_level);
        break;
    }
    next(-1, panel_text_cursor);
    next(-1, panel_text_status);
}

void layout_editor_panel(int mode, int window_height)
{
    float scale = (float)window_height / panel_units_high;
    // The walk fills the rows up to Radius in every mode, but these depend on the mode. Without
    // the reset a hidden widget would keep its rectangle from an earlier mode.
    for (int k = panel_billboard_spacing; k < panel_dummy; k++)
        *editor_panel_list[k] = widget_rect{};
    *editor_panel_list[panel_dummy] = {
        0, 0, (int)(panel_width * scale), (int)(panel_units_high * scale)};
    // A lambda without captures converts to the plain function pointer that the walk takes, so the
    // scale travels through the context.
    walk_editor_panel(
        mode,
        [](const panel_row& row, void* context) {
            // A text row has entry -1, which would index before the list.
            if (row.entry < 0)
                return;
            float scale = *static_cast<float*>(context);
            widget_rect* rect = editor_panel_list[row.entry];
            rect->x0 = (int)(row.x * scale);
            // Panel y runs upwards and window y downwards, hence the negative scale. At a height
            // of 1280 the scale is 20, and the first row, y = -1.5, spans pixels 10 to 30.
            rect->y0 = (int)((row.y + 1.0f) * -scale);
            rect->x1 = (int)(scale * (row.x + panel_row_width));
            rect->y1 = (int)(row.y * -scale);
        },
        &scale);
}

const char* switch_point_text()
{
    int yes = 0, no = 0;
    int g = editor.selected_gate;
    // A gate can stand in the lap lists more than once, either as its plain number or with
    // gate_no_segment added. Without a sequence both counts stay 0.
    for (int i = 0; gate_sequence && i < first_lap_entries + normal_lap_entries; i++) {
        yes += gate_sequence[i] == g;
        no += gate_sequence[i] == g + gate_no_segment;
    }
    // Tested first, since the tests below look at one count each.
    if (yes > 0 && no > 0)
        return "Switch Point: Mixed";
    if (no > 0)
        return "Switch Point: No";
    if (yes > 0)
        return "Switch Point: Yes";
    return "Gate not referenced";
}

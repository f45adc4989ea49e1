// Fields of riders on the sample track.
#include "tools/rider_fields.h"

#include <cmath>

#include <ode/ode.h>

#include "bike/rider_controls.h"
#include "bike/rider_placement.h"
#include "bike/rider_slots.h"
#include "bike/rider_state.h"
#include "race/game_state.h"
#include "resources/angles.h"
#include "terrain/terrain_data.h"
#include "tools/sample_track_ground.h"

namespace {

// Feet past the start line (whose gates stand on it and behind it) where the spread field's
// first rider and the pile-up's front row stand; the spread field ends as far before the line.
constexpr double spread_first_arc = 250;
constexpr double spread_end_gap = 200;
constexpr double pile_up_front_arc = 350;
constexpr double pile_up_row_spacing = 6.5;
constexpr int pile_up_columns = 8;

// A rider in its rest pose, set down as set_rider_down does on a 1 ft grid.
rider_state* place_rider(int slot, float x, float z, float heading)
{
    rider_state* r =
        create_rider_state("crf450(2013)", slot, "1", nullptr, nullptr, nullptr, nullptr);
    set_rider_down(r, x, z, heading, 1);
    return r;
}

} // namespace

void set_rider_down(rider_state* r, float x, float z, float heading, float grid)
{
    // The bike faces -z, and this turn about y carries -z onto (cos heading, sin heading); heading
    // 0 thus takes a quarter turn, to face +x.
    rotate_rider(r, 0, 1, 0, -(heading + float(short_pi / 2)));
    const dReal* f = dBodyGetPosition(r->frame);
    float highest = -1e30f;
    // grid must be above zero or the loops don't end. A grid of 1 reads 9 by 9 heights.
    for (float dz = -4; dz <= 4; dz += grid)
        for (float dx = -4; dx <= 4; dx += grid)
            highest = std::fmax(highest, terrain_height_at(active_terrain, x + dx, z + dz));
    // x and z are moved by their difference from the frame's present place, but the height is
    // added to what the rider already has, so the rider must still be at its rest height.
    move_rider(r, x - float(f[0]), highest + 0.3f, z - float(f[2]));
}

// count must not exceed rider_slot_count, or the riders beyond it would be in the vector but in no
// slot.
std::vector<rider_state*> seat_rider_field(int count, bool pile_up)
{
    std::vector<rider_state*> riders;
    double length = sample_track_length();
    for (int i = 0; i < count; i++) {
        float x, z, heading;
        if (!pile_up) {
            // On a loop of 2500 ft this leaves 2050 ft, so 20 riders stand 102.5 ft apart, the
            // last 2197.5 ft past the line.
            double spread = length - spread_first_arc - spread_end_gap;
            sample_track_centre(
                sample_start_line_arc + spread_first_arc + spread * i / count, &x, &z, &heading);
        } else {
            // Rider 19 gets row 2, column 3: 13 ft behind the front row and 1 ft to one side of
            // the centreline.
            int row = i / pile_up_columns, column = i % pile_up_columns;
            sample_track_centre(
                sample_start_line_arc + pile_up_front_arc - pile_up_row_spacing * row, &x, &z,
                &heading);
            // Columns stand 2 ft apart, from -7 to 7 ft, and are shifted at right angles to the
            // heading.
            float across = 2.0f * (float(column) - 0.5f * float(pile_up_columns - 1));
            x -= across * std::sin(heading);
            z += across * std::cos(heading);
        }
        riders.push_back(place_rider(i, x, z, heading));
    }
    // Old slot pointers are overwritten without being freed, so an earlier field has to go through
    // free_rider_field first.
    for (int s = 0; s < rider_slot_count; s++) {
        rider_slots[s] = s < count ? riders[size_t(s)] : nullptr;
        slot_kind[s] = s < count ? slot_local_human : slot_history_driven;
    }
    return riders;
}

void set_rider_field_controls(const std::vector<rider_state*>& riders, bool pile_up)
{
    for (rider_state* r : riders) {
        set_clutch(r, 1);
        set_throttle(r, pile_up ? 0.2f : 0.5f);
        set_sit_dab(r, pile_up ? 1 : 0);
    }
}

void free_rider_field(std::vector<rider_state*>* riders)
{
    // The slots are emptied before the riders are freed, so that none is left pointing at a freed
    // rider.
    for (int s = 0; s < rider_slot_count; s++) {
        rider_slots[s] = nullptr;
        slot_kind[s] = slot_history_driven;
    }
    for (rider_state* r : *riders)
        free_rider_state(r);
    // With the list emptied, a second call frees nothing twice.
    riders->clear();
}

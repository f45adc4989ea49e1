// Seed lines: for each skill, one ride from every start place of the first row, along the
// centreline or a line 5 ft to either side of it, at a speed limited by the curves' lateral
// grip. The rider is posed each tick and never stepped, so no physics runs and the files come
// out the same every time; the gate detector learns from it as from a human.
#include "tools/seed_lines.h"

#include "bike/race_clock.h"
#include "bike/rider_state.h"
#include "race/game_state.h"
#include "race/gate_progress.h"
#include "race/line_files.h"
#include "race/line_library.h"
#include "race/race_order.h"
#include "terrain/terrain_data.h"
#include "terrain/tick_length.h"
#include "terrain/timing_gates.h"
#include "tools/kinematic_rider.h"
#include "tools/sample_track.h"
#include "tools/sample_track_ground.h"
#include "tools/sample_track_objects.h"
#include "tools/tool_files.h"

#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace {

const float lateral_grip[line_skill_count] = {0.5f, 0.65f, 0.8f}; // g, by skill
const float top_speed = 55;                                       // ft/s
const float acceleration = 10;                                    // ft/s^2
const float braking = 14;                                         // ft/s^2
const float gravity = 32;                                         // ft/s^2
const float frame_height = 2.2f; // of the frame's centre above the ground, feet
const float line_offsets[] = {0, 5, -5};
const float merge_length = 120; // feet over which a ride moves from its start place to its line
const int curvature_window = 8; // points either side (feet)
const int crest_window = 3;     // points either side (feet) for the ground's bend over a crest
const int lip_length = 6;       // feet before a gap where the bike takes off on purpose
const int landing_length = 12;  // feet after a gap where the bike lands
const float crest_grip = 0.7f;  // of gravity the ground may fall away with under the wheels

float smoothstep(float t)
{
    t = t < 0 ? 0 : (t > 1 ? 1 : t);
    return t * t * (3 - 2 * t);
}

// Into -pi..pi by whole turns, each rounded back to float: the seed lines were made this way,
// not with the exact wrap_angle.
float wrap_by_whole_turns(float a)
{
    while (a > M_PI)
        a -= 2 * M_PI;
    while (a < -M_PI)
        a += 2 * M_PI;
    return a;
}

// The centreline every foot around the loop.
struct centre_point {
    float x, z, heading;
    bool gap;
};

std::vector<centre_point> centre_table()
{
    double length = sample_track_length();
    std::vector<centre_point> table((size_t)std::ceil(length));
    for (size_t i = 0; i < table.size(); i++) {
        centre_point& c = table[i];
        sample_track_centre((double)i, &c.x, &c.z, &c.heading);
        c.gap = sample_jump_gap((double)i);
    }
    return table;
}

// One ride's course, a point per foot of centreline: where it runs and how fast it may.
struct ride_point {
    float x, z, y, heading, curvature, limit;
    float length; // feet along the ride
    bool airborne;
};

std::vector<ride_point> plan_ride(const std::vector<centre_point>& centre,
    const terrain_data* terrain, int column, float offset, float grip)
{
    float start[3], travel;
    sample_start_place(0, column, start, &travel);
    int n = (int)centre.size();
    int first = (int)std::lround(sample_first_row_arc);
    const centre_point& at_start = centre[first];
    float start_side = (start[0] - at_start.x) * std::sin(at_start.heading) -
        (start[2] - at_start.z) * std::cos(at_start.heading);
    // Two laps and then some, past the gate after them.
    int count = 2 * n + 300;
    std::vector<ride_point> ride(count);
    for (int i = 0; i < count; i++) {
        const centre_point& c = centre[(first + i) % n];
        float side = offset + (start_side - offset) * (1 - smoothstep(i / merge_length));
        ride_point& r = ride[i];
        r.x = c.x + side * std::sin(c.heading);
        r.z = c.z - side * std::cos(c.heading);
        r.airborne = c.gap;
        r.y = terrain_height_at(terrain, r.x, r.z) + frame_height;
    }
    // Over a gap the frame flies straight from the lip to the landing.
    for (int i = 0; i < count; i++) {
        if (!ride[i].airborne || (i > 0 && ride[i - 1].airborne))
            continue;
        int j = i;
        while (j + 1 < count && ride[j + 1].airborne)
            j++;
        float y0 = ride[i > 0 ? i - 1 : i].y, y1 = ride[j + 1 < count ? j + 1 : j].y;
        for (int k = i; k <= j; k++)
            ride[k].y = std::fmax(ride[k].y, y0 + (y1 - y0) * (k - i + 1) / (j - i + 2));
    }
    for (int i = 0; i < count; i++) {
        ride_point& r = ride[i];
        const ride_point& next = ride[i + 1 < count ? i + 1 : i];
        const ride_point& prev = ride[i > 0 ? i - 1 : i];
        r.heading = std::atan2(next.z - prev.z, next.x - prev.x);
        r.length = i == 0 ? 0 : ride[i - 1].length + std::hypot(r.x - prev.x, r.z - prev.z);
    }
    for (int i = 0; i < count; i++) {
        int a = i < curvature_window ? 0 : i - curvature_window;
        int b = i + curvature_window < count ? i + curvature_window : count - 1;
        float span = ride[b].length - ride[a].length;
        ride[i].curvature =
            span > 0 ? wrap_by_whole_turns(ride[b].heading - ride[a].heading) / span : 0;
        float k = std::fabs(ride[i].curvature);
        float limit = k > 0 ? std::sqrt(grip * gravity / k) : top_speed;
        ride[i].limit = std::fmin(limit, top_speed);
    }
    // Over rollers, whoops and the tops of ramps the wheels stay down: the ground may bend away
    // no faster than gravity pulls the bike after it.
    for (int i = crest_window; i + crest_window < count; i++) {
        // Off a lip the bike takes off on purpose, and onto a landing it comes down from above.
        bool near_gap = false;
        for (int j = i - landing_length; j <= i + lip_length && !near_gap; j++)
            near_gap = j >= 0 && j < count && ride[j].airborne;
        if (near_gap)
            continue;
        const ride_point &a = ride[i - crest_window], &b = ride[i + crest_window];
        float h = (b.length - a.length) / 2;
        float bend = -(a.y - 2 * ride[i].y + b.y) / (h * h);
        if (bend > 0)
            ride[i].limit = std::fmin(ride[i].limit, std::sqrt(crest_grip * gravity / bend));
    }
    // Slow enough ahead of every curve to brake into it.
    for (int i = count - 2; i >= 0; i--) {
        float ds = ride[i + 1].length - ride[i].length;
        float reach = std::sqrt(ride[i + 1].limit * ride[i + 1].limit + 2 * braking * ds);
        ride[i].limit = std::fmin(ride[i].limit, reach);
    }
    return ride;
}

// The ride's point at length s along it, linearly between the points around it.
ride_point ride_at(const std::vector<ride_point>& ride, size_t* cursor, float s)
{
    while (*cursor + 2 < ride.size() && ride[*cursor + 1].length <= s)
        (*cursor)++;
    const ride_point &a = ride[*cursor], &b = ride[*cursor + 1];
    float u = b.length > a.length ? (s - a.length) / (b.length - a.length) : 0;
    u = u < 0 ? 0 : (u > 1 ? 1 : u);
    ride_point p = a;
    p.x = a.x + (b.x - a.x) * u;
    p.y = a.y + (b.y - a.y) * u;
    p.z = a.z + (b.z - a.z) * u;
    p.curvature = a.curvature + (b.curvature - a.curvature) * u;
    p.limit = a.limit + (b.limit - a.limit) * u;
    p.heading = a.heading + wrap_by_whole_turns(b.heading - a.heading) * u;
    return p;
}

// Waits at the start place for the drop, then rides until the gate after two laps.
void ride_course(const std::vector<ride_point>& ride)
{
    rider_state* rider = create_kinematic_rider(0);
    rider_slots[0] = rider;
    slot_kind[0] = slot_local_human;
    race_tick = 0;
    race_order_count = 0;
    int last_pass = first_lap_entries + normal_lap_entries + 1;
    float s = 0, v = 0;
    size_t cursor = 0;
    float end = ride.back().length;
    while (rider->gates_passed < last_pass && s < end) {
        ride_point p = ride_at(ride, &cursor, s);
        if (race_tick >= seed_drop_tick) {
            v = std::fmin(v + acceleration * (float)tick_length, p.limit);
            s += v * (float)tick_length;
            p = ride_at(ride, &cursor, s);
        }
        float position[3] = {p.x, p.y, p.z};
        float lean = -std::atan(v * v * p.curvature / gravity); // into the curve
        pose_kinematic_rider(rider, position, p.heading, lean, v, p.airborne);
        track_gate_progress(rider);
        race_tick++;
    }
    rider_slots[0] = nullptr;
    free_kinematic_rider(rider);
}

} // namespace

int write_seed_lines(const char* folder)
{
    std::unique_ptr<terrain_data> terrain = std::make_unique<terrain_data>();
    reset_terrain(terrain.get());
    make_sample_ground(terrain.get());
    set_up_sample_gates(terrain.get());
    create_line_library(first_lap_segments + normal_lap_segments);
    race_start_tick = seed_drop_tick;
    race_laps = 1000;
    std::vector<centre_point> centre = centre_table();

    int ok = 1;
    for (int skill = 0; skill < line_skill_count && ok; skill++) {
        for (int i = 0; i < line_segment_count * line_slots_per_segment; i++)
            empty_line_slot(&line_library[i]);
        line_id_counter = 0;
        for (int column = 0; column < sample_start_columns; column++)
            ride_course(plan_ride(
                centre, terrain.get(), column, line_offsets[column % 3], lateral_grip[skill]));
        std::string path =
            std::string(folder) + "/" + sample_track_folder + "/" + line_file_names[skill];
        ok = report_written(write_line_library(path.c_str()), path);
    }

    free_line_library();
    forget_sample_gates();
    race_tick = race_start_tick = race_laps = 0;
    race_order_count = 0;
    free_terrain(terrain.get());
    return ok;
}

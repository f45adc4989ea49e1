// The sample track's gates, billboards and statues are set up in the game's own records and
// written by its own writers; the lighting, cameras and flaggers files, which the game only
// reads, are written here as text.
#include "tools/sample_track_objects.h"

#include "resources/angles.h"
#include "terrain/terrain_data.h"
#include "terrain/timing_gates.h"
#include "terrain/track_objects.h"
#include "tools/sample_track.h"
#include "tools/sample_track_ground.h"
#include "tools/tool_files.h"
#include "tools/track_object_assets.h"
#include "tools/write_images.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

struct place {
    float x, z, heading; // heading of travel, from +x toward +z
};

place centre_at(double arc)
{
    place p;
    sample_track_centre(arc, &p.x, &p.z, &p.heading);
    return p;
}

// A point beside the centreline: side > 0 to the left of the direction of travel.
void beside(const place& p, float side, float* x, float* z)
{
    *x = p.x + side * std::sin(p.heading);
    *z = p.z - side * std::cos(p.heading);
}

// The centreline every 2 feet, made once.
const std::vector<place>& centreline_points()
{
    static std::vector<place> points;
    if (points.empty()) {
        double length = sample_track_length();
        for (double arc = 0; arc < length; arc += 2)
            points.push_back(centre_at(arc));
    }
    return points;
}

// The nearest the loop's centreline comes to (x, z).
float distance_to_track(float x, float z)
{
    float nearest = 1e30f;
    for (const place& p : centreline_points())
        nearest = std::fmin(nearest, std::hypot(p.x - x, p.z - z));
    return nearest;
}

// Gate arcs: the finish line before the start, the holeshot just after it, then around the loop.
double gate_arc(int g)
{
    double length = sample_track_length();
    if (g == 0)
        return length - 30;
    if (g == 8)
        return sample_start_line_arc + 30;
    return 100 + (g - 1) * (length - 160) / 7;
}

// The bike faces -z at heading 0; a start heading h faces (-sin h, -cos h).
float start_heading(float travel)
{
    return float(std::atan2(-std::cos(travel), -std::sin(travel)));
}

} // namespace

void set_up_sample_gates(const terrain_data* terrain)
{
    static gate gates[sample_gate_count];
    for (int g = 0; g < sample_gate_count; g++) {
        place p = centre_at(gate_arc(g));
        gates[g] = {{p.x, terrain_height_at(terrain, p.x, p.z), p.z},
            {std::cos(p.heading), 0, std::sin(p.heading)}, 20, 0};
    }
    // First lap: the holeshot, then every gate; gate 4 counts on the way without ending a split.
    static int sequence[] = {
        8, 1, 2, 3, gate_no_segment + 4, 5, 6, 7, 0, 1, 2, 3, gate_no_segment + 4, 5, 6, 7, 0};
    gate_list = gates;
    gate_count = sample_gate_count;
    gate_sequence = sequence;
    first_lap_entries = 9;
    normal_lap_entries = 8;
    first_lap_segments = 8;
    normal_lap_segments = 7;
}

void forget_sample_gates()
{
    gate_list = nullptr;
    gate_sequence = nullptr;
    gate_count = first_lap_entries = normal_lap_entries = 0;
    first_lap_segments = normal_lap_segments = 0;
}

void sample_start_place(int row, int column, float position[3], float* travel_heading)
{
    place p = centre_at(sample_first_row_arc - sample_start_row_spacing * row);
    float side = (column - (sample_start_columns - 1) / 2.0f) * 3;
    beside(p, side, &position[0], &position[2]);
    position[1] = 0;
    *travel_heading = p.heading;
}

namespace {

// Start gates and statues are records with their names; nothing is loaded.
int add_object(float x, float y_offset, float z, float heading, const char* model,
    const char* texture, const char* shape)
{
    track_object object = {};
    object.x = x;
    object.z = z;
    object.y_offset = y_offset;
    object.heading = heading;
    object.model_name = model;
    object.texture_name = texture;
    object.shape_name = shape;
    array_append(&track_object_list, &object);
    return track_object_list.count - 1;
}

// Rows of eight, three feet apart, behind the start line.
void set_up_start_positions()
{
    start_position_count = 0;
    for (int row = 0; row < sample_start_rows; row++) {
        for (int column = 0; column < sample_start_columns; column++) {
            start_position* start = &start_positions[start_position_count++];
            float travel;
            sample_start_place(row, column, start->position, &travel);
            float h = start_heading(travel);
            start->heading = h;
            start->object_index = add_object(start->position[0] - 3 * std::sin(h), 0,
                start->position[2] - 3 * std::cos(h), h, default_start_gate_model,
                default_start_gate_texture, default_start_gate_shape);
        }
    }
}

// No tree stands in the run-off area, between the course's shoulders (105 ft from the edges)
// and the bank: it is the ground a bike that leaves the course crosses, and a bike held at the
// throttle against a trunk would stand there.
const double run_off_clear = 110;

void set_up_statues(float world_size)
{
    first_track_object = track_object_list.count;
    double length = sample_track_length();
    // Hay bales on the outside of the loop, every 60 feet where nothing else runs close.
    for (double arc = 80; arc < length - 40; arc += 60) {
        place p = centre_at(arc);
        float x, z;
        beside(p, -16, &x, &z);
        if (distance_to_track(x, z) < 15)
            continue;
        add_object(x, 0, z, float(p.heading), "@haybale.qm", "@haybale.png", "@haybale.shp");
    }
    // Trees stand upright whatever the slope (a heading at or below -2 pi).
    for (double arc = 50; arc < length; arc += 110) {
        place p = centre_at(arc);
        float x, z;
        beside(p, 45, &x, &z);
        if (distance_to_track(x, z) < 30 || sample_edge_distance(x, z, world_size) < run_off_clear)
            continue;
        add_object(x, 0, z, float(-2 * short_pi - 0.5), "@tree.qm", "@tree.png", "@tree.shp");
    }
    // A banner that turns toward the eye and has no shape to hit.
    place p = centre_at(sample_start_line_arc + 10);
    float x, z;
    beside(p, 30, &x, &z);
    add_object(x, 0, z, 4.0f, "@banner.qm", "@banner.png", nullptr);
}

// Panels along each edge in turn, the run-off area on their left, so that the world's four
// corners are closed by the panels' end posts.
void set_up_fences(float world_size)
{
    int per_side = int(std::ceil(world_size / fence_panel_length));
    double step = double(world_size) / per_side;
    const float runs[4][4] = {// start x, z and the direction along the edge
        {0, sample_fence_inset, 1, 0}, {world_size - sample_fence_inset, 0, 0, 1},
        {world_size, world_size - sample_fence_inset, -1, 0},
        {sample_fence_inset, world_size, 0, -1}};
    for (const auto& run : runs) {
        float heading = std::atan2(run[3], run[2]);
        for (int i = 0; i < per_side; i++) {
            double along = (i + 0.5) * step;
            // The boards along the run (an object's local x lies along (cos h, -sin h) in x and
            // z), upright whatever the ground (a heading at or below -2 pi).
            add_object(float(run[0] + along * run[2]), 0, float(run[1] + along * run[3]),
                -heading - float(4 * short_pi), "@fence.qm", "@fence.png", nullptr);
        }
    }
}

void add_sign(float x, float y_offset, float z, float width, float height, const char* name,
    const unsigned char* colour)
{
    billboard b = {};
    b.x = x;
    b.z = z;
    b.y_offset = y_offset;
    b.width = width;
    b.height = height;
    memset(b.colour, 255, sizeof(b.colour));
    if (colour)
        memcpy(b.colour, colour, 3);
    b.texture_name = name;
    array_append(&billboard_list, &b);
}

void set_up_billboards()
{
    first_track_billboard = 0;
    double length = sample_track_length();
    static const unsigned char orange[3] = {255, 128, 0};
    int n = 0;
    for (double arc = 20; arc < length; arc += 90, n++) {
        place p = centre_at(arc);
        float x, z;
        beside(p, 20, &x, &z);
        if (distance_to_track(x, z) < 18)
            continue;
        add_sign(x, 0, z, 6, 3, "@boards/sign.png", n % 2 ? orange : nullptr);
    }
}

std::string lighting_text()
{
    char text[1024];
    const float* s = sample_sun_vector;
    snprintf(text, sizeof(text),
        "sun_vector [ %g %g %g ]\n"
        "sun_color [ %g %g %g ]\n"
        "ambient [ %g %g %g ]\n"
        "global_ambient [ 0.2 0.2 0.22 ]\n"
        "near_plane 0.25\n"
        "far_plane 3000\n"
        "dynamic_lighting 1\n"
        "fog [ 0.72 0.78 0.85 ] 0.0006\n"
        "sky_env @sky-env.ppm\n"
        "flare_element [ 0 1 ] [ 1 0.95 0.8 ] 0.3 @flare.png\n"
        "flare_element [ 0 0.6 ] [ 0.6 0.7 1 ] 0.06 @flare.png\n"
        "flare_element [ 0 -0.4 ] [ 1 0.6 0.4 ] 0.1 @flare.png\n"
        "flare_vector [ %g %g %g ]\n",
        s[0], s[1], s[2], sample_sun_colour[0], sample_sun_colour[1], sample_sun_colour[2],
        sample_ambient[0], sample_ambient[1], sample_ambient[2], s[0], s[1], s[2]);
    return text;
}

// A camera beside every other gate, each showing the gates around it.
std::string cameras_text()
{
    std::string text;
    char line[256];
    for (int c = 0; c < 4; c++) {
        int first = 1 + 2 * c;
        place p = centre_at(gate_arc(first));
        float x, z;
        beside(p, 35, &x, &z);
        snprintf(line, sizeof(line), "gate %d %d\n", first, first + 1 < 8 ? first + 1 : 0);
        text += line;
        if (c == 0)
            text += "gate 8\n";
        if (c % 2)
            text += "fov 55\n";
        if (c == 3)
            text += "autofovsize 12\n";
        snprintf(line, sizeof(line), "addcamera %.2f 12 %.2f\n", x, z);
        text += line;
    }
    return text;
}

std::string flaggers_text()
{
    std::string text;
    char line[512];
    place start = centre_at(sample_start_line_arc + 5);
    float x, z;
    beside(start, -15, &x, &z);
    snprintf(line, sizeof(line),
        "[ %.2f 0 %.2f ] [ %.2f 2 %.2f ] 3 3 2\n"
        "@boards/start-30.png @boards/start-sideways.png @boards/start-ready.png "
        "@boards/start-go.png @boards/start-done.png\n",
        x, z, x, z);
    text += line;
    place finish = centre_at(gate_arc(0));
    beside(finish, -15, &x, &z);
    snprintf(line, sizeof(line),
        "[ %.2f 0 %.2f ] 3 3\n"
        "@flags/green.seq @boards/lap-half.png @boards/lap-last.png @flags/checkered.seq\n",
        x, z);
    text += line;
    // Flaggers watch the gate they stand at and the one before it.
    for (int g = 2; g <= 6; g += 2) {
        place p = centre_at(gate_arc(g) - 10);
        beside(p, 15, &x, &z);
        snprintf(line, sizeof(line),
            "[ %.2f 0 %.2f ] 2 3 %d %d -1 -1 @boards/flagger-calm.png @boards/flagger-yellow.png\n",
            x, z, g, g - 1);
        text += line;
    }
    return text;
}

// The loop seen from above, as the race display's map: the track white with a dark edge.
int write_map(const std::string& path, float world_size)
{
    const int side = 128;
    std::vector<unsigned char> pixels(side * side * 4, 0);
    for (int y = 0; y < side; y++) {
        for (int x = 0; x < side; x++) {
            float wx = (x + 0.5f) * world_size / side, wz = (y + 0.5f) * world_size / side;
            float d = distance_to_track(wx, wz);
            unsigned char* px = &pixels[(size_t(y) * side + x) * 4];
            float pixel = world_size / side;
            if (d < 1.5f * pixel)
                memset(px, 255, 4);
            else if (d < 2.5f * pixel)
                px[3] = 200;
        }
    }
    return report_written(
        write_tool_png(path.c_str(), pixels.data(), side, side, 4, nullptr, nullptr), path);
}

void forget_track_records()
{
    free(track_object_list.items);
    free(billboard_list.items);
    track_object_list = {};
    billboard_list = {};
    forget_sample_gates();
    start_position_count = 0;
}

} // namespace

int write_sample_track_objects(const char* data_folder)
{
    std::string folder = std::string(data_folder) + "/" + sample_track_folder;
    std::unique_ptr<terrain_data> terrain = std::make_unique<terrain_data>();
    reset_terrain(terrain.get());
    make_sample_ground(terrain.get());

    init_growable_array(&track_object_list, sizeof(track_object));
    init_growable_array(&billboard_list, sizeof(billboard));
    set_up_sample_gates(terrain.get());
    set_up_start_positions();
    set_up_statues(terrain->world_size);
    set_up_fences(terrain->world_size);
    set_up_billboards();
    int ok = write_timing_gates((folder + "/timing_gates").c_str()) &
        write_statues((folder + "/statues").c_str()) &
        write_billboards((folder + "/billboards").c_str()) &
        write_tool_text(folder + "/lighting", lighting_text()) &
        write_tool_text(folder + "/cameras", cameras_text()) &
        write_tool_text(folder + "/flaggers", flaggers_text()) &
        write_map(folder + "/map.png", terrain->world_size);
    forget_track_records();
    free_terrain(terrain.get());
    return ok;
}

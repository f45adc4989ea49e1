// The generic ".shp" files: spheres in each part's own coordinates (about its rest centre),
// with tyre rubber grippier and softer than frame, fork and swingarm metal and plastic.
#include "tools/collision_shapes.h"

#include "bike/bike_info.h"
#include "terrain/collision_shape.h"
#include "tools/tool_files.h"

#include <cmath>
#include <string>
#include <vector>

namespace {

struct surface {
    float friction, stiffness, damping;
};

const surface hard_plastic = {0.4f, 20000, 2000};
const surface metal = {0.3f, 25000, 2500};
const surface tyre = {1.0f, 10000, 1000};
const surface body = {0.6f, 5000, 500};

struct shape_builder {
    std::vector<shape_sphere> spheres;
    void add(float x, float y, float z, float radius, const surface& s)
    {
        spheres.push_back({x, y, z, radius, s.friction, s.stiffness, s.damping});
    }
    void add_pair(float x, float y, float z, float radius, const surface& s)
    {
        add(-x, y, z, radius, s);
        add(x, y, z, radius, s);
    }
};

// Relative to a body's rest centre.
void offset(const float point[3], const float centre[3], float out[3])
{
    for (int i = 0; i < 3; i++)
        out[i] = point[i] - centre[i];
}

shape_builder frame_shape()
{
    shape_builder s;
    s.add(0, -0.3f, 0, 0.55f, metal);                   // engine
    s.add(0, -0.75f, 0.1f, 0.3f, metal);                // skid plate
    s.add(0, 0.55f, -0.5f, 0.4f, hard_plastic);         // tank
    s.add_pair(0.45f, 0.4f, -0.7f, 0.3f, hard_plastic); // radiator shrouds
    s.add(0, 0.7f, 0.3f, 0.35f, hard_plastic);          // seat
    s.add(0, 0.85f, 1.0f, 0.3f, hard_plastic);
    s.add(0, 0.9f, 1.9f, 0.25f, hard_plastic);       // rear fender
    s.add_pair(0.6f, -0.557f, 0.584f, 0.15f, metal); // footpegs
    return s;
}

shape_builder fork_upper_shape()
{
    shape_builder s;
    s.add(0, 0, 0, 0.3f, metal);               // triple clamp
    s.add(0, 0.3f, -0.3f, 0.3f, hard_plastic); // number plate
    s.add(0, 1.0f, 0.65f, 0.25f, metal);       // bar clamp
    s.add_pair(1.0f, 1.1f, 0.7f, 0.2f, metal); // bar ends
    return s;
}

shape_builder fork_lower_shape(const bike_info& b)
{
    shape_builder s;
    float axis[3] = {0, b.steering_head[1] - b.fork_lower_centre[1],
        b.steering_head[2] - b.fork_lower_centre[2]};
    float length = std::sqrt(axis[1] * axis[1] + axis[2] * axis[2]);
    for (float along : {-0.8f, 0.0f, 0.8f})
        s.add_pair(b.fork_leg_spacing / 2, axis[1] / length * along, axis[2] / length * along,
            0.12f, metal);
    s.add(0, 0.45f, -0.45f, 0.25f, hard_plastic); // front fender
    return s;
}

shape_builder swingarm_shape(const bike_info& b)
{
    shape_builder s;
    float pivot[3], axle[3];
    offset(b.swingarm_pivot, b.swingarm_centre, pivot);
    offset(b.rear_wheel.centre, b.swingarm_centre, axle);
    for (int i = 0; i < 4; i++) {
        float t = i / 3.0f;
        s.add_pair(b.frame_box[0] / 2, pivot[1] + (axle[1] - pivot[1]) * t,
            pivot[2] + (axle[2] - pivot[2]) * t, 0.12f, metal);
    }
    return s;
}

// Spheres of the tube's radius around the ring of the torus.
shape_builder wheel_shape(const wheel_info& wheel)
{
    shape_builder s;
    for (int k = 0; k < 16; k++) {
        double angle = k * M_PI / 8;
        s.add(0, float(wheel.torus_radius * std::cos(angle)),
            float(wheel.torus_radius * std::sin(angle)), wheel.tube_radius, tyre);
    }
    return s;
}

shape_builder rider_shape(const bike_info& b)
{
    shape_builder s;
    s.add(0, 1.25f, -1.1f, 0.45f, body); // helmet
    s.add(0, 0.3f, -0.5f, 0.5f, body);   // chest
    s.add(0, -0.2f, 0.1f, 0.5f, body);   // belly
    for (int side = 0; side < 2; side++) {
        const float* shoulder = b.shoulders[side];
        const float* hip = b.hips[side];
        s.add(shoulder[0], shoulder[1], shoulder[2], 0.3f, body);
        s.add(hip[0], hip[1], hip[2], 0.35f, body);
    }
    s.add_pair(0.9f, 0.0f, -0.9f, 0.2f, body);   // elbows
    s.add_pair(0.5f, -1.6f, -0.5f, 0.25f, body); // knees
    return s;
}

// Four decimals, and never a "-0.0000" that a rounding sign would leave.
double tidy(float value)
{
    double rounded = std::round(value * 10000.0) / 10000.0;
    return rounded == 0 ? 0.0 : rounded;
}

int write_shape(const char* folder, const char* name, const shape_builder& shape)
{
    std::vector<shape_sphere> tidied = shape.spheres;
    for (shape_sphere& p : tidied) {
        p.x = float(tidy(p.x));
        p.y = float(tidy(p.y));
        p.z = float(tidy(p.z));
        p.radius = float(tidy(p.radius));
    }
    // The names are "@" names; the file sits at the top of the data folder.
    std::string path = path_in(folder, name + 1);
    return report_written(write_tool_shape(path, tidied.data(), int(tidied.size())), path);
}

} // namespace

int write_collision_shapes(const char* folder)
{
    const bike_info& b = *bike_info_table[0];
    const shape_builder shapes[generic_shape_file_count] = {frame_shape(), fork_upper_shape(),
        fork_lower_shape(b), swingarm_shape(b), wheel_shape(b.front_wheel),
        wheel_shape(b.rear_wheel), rider_shape(b)};
    for (int i = 0; i < generic_shape_file_count; i++)
        if (!write_shape(folder, generic_shape_files[i], shapes[i]))
            return 0;
    return 1;
}

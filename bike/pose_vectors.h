// Single-precision vectors for the posing code, and points carried through a body's frame; one
// order of operations for the limbs and the rider's posture alike.
#pragma once

#include "bike/body_frame.h"

namespace pose_vectors {

struct vec3 {
    float x, y, z;
};

inline vec3 load(const float v[3]) { return {v[0], v[1], v[2]}; }
inline void store(vec3 v, float out[3])
{
    out[0] = v.x;
    out[1] = v.y;
    out[2] = v.z;
}
inline vec3 operator+(vec3 a, vec3 b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
inline vec3 operator-(vec3 a, vec3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
inline vec3 operator*(vec3 a, float s) { return {a.x * s, a.y * s, a.z * s}; }
inline float dot(vec3 a, vec3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
inline vec3 cross(vec3 a, vec3 b)
{
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

// The world point of a point in the body's coordinates.
inline vec3 body_point(const body_frame& body, vec3 p)
{
    float local[3] = {p.x, p.y, p.z}, world[3];
    frame_point(body, local, world);
    return load(world);
}

} // namespace pose_vectors

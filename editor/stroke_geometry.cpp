// The geometry of a brush stroke.
#include "editor/stroke_geometry.h"

#include <cmath>

float distance_to_stroke(float qx, float qz, float ax, float az, float bx, float bz)
{
    float vx = bx - ax, vz = bz - az;
    // The projection is left scaled by l2, so both ends are tested before dividing; a zero-length
    // segment returns at the first test.
    float t = vx * (qx - ax) + vz * (qz - az);
    float l2 = vx * vx + vz * vz;
    if (t >= l2)
        return std::hypot(qx - bx, qz - bz);
    if (t > 0)
        return std::hypot(qx - (ax + vx * t / l2), qz - (az + vz * t / l2));
    return std::hypot(qx - ax, qz - az);
}

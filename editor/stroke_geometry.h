// The geometry of a brush stroke, shared by the height tools and tile painting.
#pragma once

// The distance from (qx, qz) to the segment (ax, az)-(bx, bz); a segment of no length is its
// end point.
float distance_to_stroke(float qx, float qz, float ax, float az, float bx, float bz);

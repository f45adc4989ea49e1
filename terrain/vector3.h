// Three-float vector arithmetic that the ground, the object grid and the bike's contact and
// placement code share; each keeps one order of operations so replays stay exact.
#pragma once

inline void copy3(const float from[3], float to[3])
{
    to[0] = from[0];
    to[1] = from[1];
    to[2] = from[2];
}

inline float dot3(const float a[3], const float b[3])
{
    return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}

// out = a x b; out may not be a or b.
inline void cross3(const float a[3], const float b[3], float out[3])
{
    out[0] = a[1] * b[2] - a[2] * b[1];
    out[1] = a[2] * b[0] - a[0] * b[2];
    out[2] = a[0] * b[1] - a[1] * b[0];
}

// Clamping into a range, with a stated rule for a value that is no number. `clamp` sends it to
// the low bound, so nothing non-finite gets through; `clamp_keeping_nan` passes it on unchanged,
// for the callers that have always let it through (the robots, the cameras, the limb poses, the
// rider's contact springs, the detail settings and sliders), whose results must not move by a bit.
#pragma once

inline float clamp(float value, float low, float high)
{
    if (!(value >= low))
        return low;
    if (value > high)
        return high;
    return value;
}

inline float clamp_keeping_nan(float value, float low, float high)
{
    return value < low ? low : value > high ? high : value;
}

inline double clamp_keeping_nan(double value, double low, double high)
{
    return value < low ? low : value > high ? high : value;
}

// 0..1 as clamp_keeping_nan brings a value there.
inline float clamp_unit_keeping_nan(float value) { return clamp_keeping_nan(value, 0.0f, 1.0f); }
inline double clamp_unit_keeping_nan(double value) { return clamp_keeping_nan(value, 0.0, 1.0); }

// 0..1; a value that is no number and -0 both become +0.
inline float clamp_unit(float value) { return value > 0.0f ? (value < 1.0f ? value : 1.0f) : 0.0f; }

inline int clamp_int(int value, int low, int high)
{
    return value < low ? low : value > high ? high : value;
}

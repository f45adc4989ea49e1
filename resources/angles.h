// Pi in the precisions the code computes in, and an angle brought into -pi..pi.
#pragma once
#include <cmath>

constexpr float pi = float(M_PI);
constexpr float two_pi = 2 * pi; // a doubling, so exact
constexpr double pi_double = M_PI;
// Pi to 14 decimals, 3e-15 below M_PI: the figure the sample track, the rider fields and the
// benchmarks' and tests' courses were laid out with, kept so they come out the same.
constexpr double short_pi = 3.14159265358979;

// Exact, and bounded where a loop of 2 pi steps would never end on a huge value; an angle
// already in range (or no number) is returned as it is.
inline float wrap_angle(float angle)
{
    if (angle > pi || angle < -pi)
        angle = std::remainder(angle, two_pi);
    return angle;
}
inline double wrap_angle(double angle)
{
    if (angle > pi_double || angle < -pi_double)
        angle = std::remainder(angle, 2 * pi_double);
    return angle;
}

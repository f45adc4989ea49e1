// The length of a physics tick, the world's unit of simulated time: every step of the riders,
// the particles and the tile table's rates counts in it.
#pragma once

constexpr int ticks_per_second = 128;
constexpr double tick_length = 1.0 / ticks_per_second;

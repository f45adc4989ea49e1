// The sample track's seed racing lines, one file per skill, learnt by the game's own gate
// detector from rides of a posed rider along the track.
#pragma once

// The start gate drops at this tick of the rides, 14 s after the restart.
constexpr int seed_drop_tick = 1792;

// folder is the data folder, without a trailing '/'. 1 when every file was written.
int write_seed_lines(const char* folder);

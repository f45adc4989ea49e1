// A ride in the tarnel program with one key held, to see whether the key is the throttle.
#pragma once
#include <string>
#include <vector>

// Joins a race server of its own and holds key (an xdotool key name) in the game's window from
// the first riding frame (--print-orientation prints the eye of each): how far the eye went,
// in feet, once it is 40 or the seconds (a plain build's) have passed; -1 when no frame came.
// The program's exit status goes into *status.
double ride_holding_key(const std::string& display, const std::vector<std::string>& env,
    const std::string& key, double seconds, int* status);

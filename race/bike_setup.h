// The bike setup as text and on the bike: its key=value lines (inside the configuration and as
// files in the setups folder), the Stability control that sets fifteen steering and damping
// settings at once, and apply_bike_setup, which hands the settings to a rider's bike.
#pragma once

#include <string>

struct rider_state;
struct setting_key;
struct whole_file;

// The setup keys in the order they are written; ended by a null key.
extern const setting_key setup_keys[];
// game_clock time of the last refused apply_bike_setup.
extern double setup_refusal_time;

// 1 when key is a setup key (its value then read into its record), else 0 and no change.
int read_setup_key(const char* key, const char* value);
// The setup block, one key=value line per setup key.
void write_bike_setup(whole_file* file);
// Sets the fifteen stability settings for a Stability value (cut to an integer); returns the
// lower of the two table levels it blends.
int apply_stability_level(int value);
// Hands the setup to the rider's bike through the setup setters, unless the bike is rolling:
// then refuses, and a second refusal within 10 s of game time says so on the console. 1 when
// applied.
int apply_bike_setup(rider_state* rider);
// "@setups/" + name read through read_setup_key, or written whole; 0 when it did not open (or
// could not be written: then *failure names the file, why and where, for the player).
int read_setup_file(const char* name);
int write_setup_file(const char* name, std::string* failure);

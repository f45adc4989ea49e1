// Full fields of riders on the sample track, for the world-tick benchmark and the tests that pin
// the world step's results: spread evenly along the loop, or piled up in rows of eight with bars
// and wheels of neighbours tangled. Both stand well clear of the start gates, so that what they
// measure is the contact code and not the gates.
#pragma once

#include <vector>

struct rider_state;

// Turns the rider to heading (radians from +x toward +z) and sets it down at (x, z) 0.3 ft over
// the highest ground within 4 ft, read every grid feet.
void set_rider_down(rider_state* r, float x, float z, float heading, float grid);
// count riders in their rest poses just clear of the ground, seated in slots 0 on as local
// riders, every other slot empty. The sample track must be loaded as active_terrain.
std::vector<rider_state*> seat_rider_field(int count, bool pile_up);
// The controls of the coming tick: spread riders ride along, piled-up ones sit with a foot down
// and push on.
void set_rider_field_controls(const std::vector<rider_state*>& riders, bool pile_up);
// Empties the slots and frees the riders.
void free_rider_field(std::vector<rider_state*>* riders);

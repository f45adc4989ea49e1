// Putting a robot back on its line when it stood still or got nowhere: where it may be set down
// so that it passes nobody and skips no gate, and waiting while there is no room.
#pragma once

struct gate;
struct rider_state;

// Back on its line at rest, behind where it was, or waiting for room.
void put_back_on_line(rider_state* rider);
// At the gate behind a bike standing in its lane: set down beside its place, as a put-back sets
// it down beside a bike standing on its path, or waiting for room there.
void set_down_beside_standing_bike(rider_state* rider);
// Set down 10 ft before gate g, facing through it, unless a bike stands within reach of there
// or rides toward it; true when it was.
bool set_down_before_gate(rider_state* rider, const gate* g);

// A rider record that is never stepped: its frame and front wheel are bodies in a world of their
// own, posed tick by tick by the caller. The data program's rides teach the game's own line
// learning with it, and tests drive the gate detector with it.
#pragma once

struct rider_state;

rider_state* create_kinematic_rider(int slot);
void free_kinematic_rider(rider_state* rider);
// The frame at position, travelling along heading (radians from +x toward +z) at speed and
// leaning by lean (positive to the left), the front wheel half a wheelbase ahead; both wheels
// on the ground unless airborne.
void pose_kinematic_rider(rider_state* rider, const float position[3], float heading, float lean,
    float speed, bool airborne);

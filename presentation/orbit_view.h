// The orbit view: an eye behind the watched bike, or circling it under the player's keys when
// the watched rider is not the player's, held above the ground.
#pragma once

struct rider_state;

// Where the orbit eye circles a bike that is not the player's; the riding keys move it.
struct orbit_camera_state {
    float yaw; // radians
    float distance;
    float height;
};

extern orbit_camera_state orbit_camera;

// The eye and the view's rotation (rows; its columns are the view's side, up and back axes)
// looking at the watched bike without roll. A direction with no horizontal length keeps the
// last good one.
void orbit_eye(const rider_state* rider, int local, float eye[3], float rotation[9]);
// The scene from the orbit eye of the watched rider, which moves with the bike as the listener
// of the engine sounds.
void place_orbit_view();

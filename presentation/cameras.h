// Placing the eye of the views: the rotations of a yaw and pitch and of a quaternion, the eye in
// the rider's head, the aiming of the trackside and free cameras, and the disc-averaged terrain
// height that keeps an eye above the ground.
#pragma once
#include <ode/ode.h>

struct terrain_data;
struct track_camera;

// Rotations are 3 x 3, rows first; their columns are the camera's x, y and z axes (it looks
// along -z). Yaw 0 looks towards +z.
void yaw_pitch_matrix(float m[9], float pitch, float yaw);
// Of a unit quaternion.
void quaternion_matrix(float m[9], float w, float x, float y, float z);

// The first-person eye in the body at height 0..1 between the chin and the helmet's top, and
// the body's rotation pitched down by angle degrees.
void first_person_eye(dBodyID body, float height, float angle, float eye[3], float m[9]);
// The riding view from the watched rider's body: prints the axes with --print-orientation and
// draws the scene with the rider of slot seen from inside.
void place_first_person_camera(dBodyID body, int slot);

// The trackside and free cameras turn towards the watched bike (the Sit/Dab key of the camera
// view switches it); else the controls steer them.
extern int camera_tracking;

// One tick of a camera turning towards a target (or steered by the controls without tracking):
// its rates change by at most pi/s each tick; snap puts it on the target at once.
void smooth_camera_direction(track_camera* camera, const float* controls, const float target[3],
    const float velocity[3], int snap);

// The riding view: the eye inside the rider's head, between its two eye points by the 1st
// Person Height, the view pitched down by the 1st Person Angle; draws the scene from there with
// the slot seen from inside.
void place_first_person_camera(dBodyID body, int slot);

// The weighted mean height over a disc of radius r at (x, z): grid points inside count fully,
// those within one sample spacing beyond the rim by how far inside they are.
float average_terrain_height(const terrain_data* terrain, float x, float z, float r);

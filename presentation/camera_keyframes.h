// The keyframe camera: eye positions, rotations and fields of view recorded at race ticks, kept
// in time order, which the camera view flies along while it is switched on. The console adds the
// keys from the free camera and switches the flight on and off.
#pragma once
#include "platform/growable_array.h"

struct track_camera;

struct camera_keyframe {
    float position[3];   // ft
    float rotation[4];   // unit quaternion x, y, z, w
    float field_of_view; // degrees
    int time;            // race tick
};

extern growable_array camera_keyframes; // of camera_keyframe, in time order
extern int keyframe_camera_on;

// A key of the camera's position and look at tick, with that field of view, after the keys of
// the same tick; nothing is added when the list cannot grow.
void add_camera_keyframe(const track_camera* camera, float field_of_view, int tick);
// Frees the list at shutdown; keys may be added again afterwards.
void free_camera_keyframes();
// The view at tick between the keys around it, or the first or last key outside them; 0 with
// no keys.
int keyframe_view(int tick, float eye[3], float rotation[9], float* field_of_view);

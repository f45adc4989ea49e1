// The trackside cameras of the cameras file and which camera shows which gate.
#pragma once
#include "platform/growable_array.h"

struct track_camera {
    float position[3];   // y is the terrain height under it plus the file's y
    float look_state[4]; // the camera's turning state, kept by the view
    float field_of_view; // degrees
    float auto_fov_size;
};

constexpr int gate_camera_count = 256;

// Lives for the whole run; emptied by every read_cameras.
extern growable_array camera_list; // of track_camera
// Index into camera_list of the camera that shows gate g, or -1.
extern int gate_camera[gate_camera_count];

void read_cameras(const char* file_name);

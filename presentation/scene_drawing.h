// One 3D view of the race from an eye: flaggers animated, the eye published, ground textures
// brought up to date, then in a fixed order the sky, the terrain, the opaque riders, the track
// objects, the depth-sorted billboards and particles, the faded riders, the debug lines and the
// lens flares. The cameras and the orbit view call it once per frame.
#pragma once

// The sky box's half size around the eye, ft.
constexpr float sky_box_half_size = 2886.0f;

// rotation: 9 floats row by row, its columns the camera's x, y and z axes (it looks along -z);
// fov in degrees across a 4:3 picture; first_person_slot the rider seen from inside, or a number
// outside 0-159. On return: modelview identity, depth function GL_ALWAYS, fog and alpha test off.
void draw_scene(const float eye[3], const float rotation[9], float fov, int first_person_slot);
// The background: the sky box under its own depth range, or with --fugly the clear colour.
void draw_sky();
// The riders' opacity: 1, a time-trial ghost's fade by its distance from the first local rider,
// or below 0 for a rider left out of the drawing.
float rider_scene_alpha(int slot, int first_local_slot);

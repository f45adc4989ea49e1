// Drawing the track objects: a lit pass with their textures and companion maps, then a pass of
// environment reflections for models that have reflective pieces.
#pragma once

struct track_object;

// One object at its place; a facing object is first turned toward the eye once the eye is far
// enough away, and keeps that orientation.
void draw_track_object(track_object* object, const float eye[3], int environment_pass);
void draw_track_objects(const float eye[3]);

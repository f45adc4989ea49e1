// The view being drawn, published by the scene drawing for model level of detail.
#pragma once

// The eye point of the view being drawn, world feet.
extern float scene_eye[3];

// Lens flares of the track's light sources: a source in view whose pixel shows the sky's sun spot
// (and nothing nearer in the depth buffer) gets its sprites added along the line through the
// picture's centre, fading out at the picture's edges.
#pragma once

// The pixel colour a source needs to show: the sun spot, brighter than this in all of R, G, B.
constexpr int flare_spot_level = 223;

// Finds each source's screen point and intensity for a picture of width x height and the last
// projection, reading back one pixel's colour and depth per source in view.
void measure_lens_flares(const float eye[3], const float rotation[9], int width, int height);
// The sprites of the sources measured to show, in eye coordinates over the finished picture.
void draw_flare_sprites();
// Both, for the window, when the track has flare sources and lens flares are on.
void draw_lens_flares(const float eye[3], const float rotation[9]);

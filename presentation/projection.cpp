// Frustum set-up from the field of view; the sky gets its own depth range.
#include "presentation/projection.h"

#include "resources/angles.h"
#include "resources/track_lighting.h"

#include <GL/gl.h>
#include <cmath>

int window_width = 640;
int window_height = 480;
float view_half_width = 1.0f;
float view_half_height = 0.75f;

void projection_half_tangents(int width, int height, float fov, float* tx, float* ty)
{
    // A minimised or not yet sized window still gets a frustum.
    if (width < 1)
        width = 1;
    if (height < 1)
        height = 1;
    float t = (float)std::tan(fov * pi_double / 360.0);
    // Compared in integers, so that exactly 4:3 takes the second branch.
    if ((long long)width * 3 > (long long)height * 4) {
        *ty = t * 0.75f;
        *tx = (float)width / (float)height * *ty;
    } else {
        *tx = t;
        *ty = t * (float)height / (float)width;
    }
}

void set_projection(int width, int height, float fov)
{
    glViewport(0, 0, width, height);
    projection_half_tangents(width, height, fov, &view_half_width, &view_half_height);
    load_view_frustum(track_lighting.near_plane, track_lighting.far_plane);
    glLoadIdentity();
}

void load_view_frustum(double near_plane, double far_plane)
{
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    double x = view_half_width * near_plane, y = view_half_height * near_plane;
    glFrustum(-x, x, -y, y, near_plane, far_plane);
    glMatrixMode(GL_MODELVIEW);
}

float linear_depth(float depth)
{
    float n = track_lighting.near_plane, f = track_lighting.far_plane;
    return (n * -f / ((f - n) * depth - f) - n) / (f - n);
}

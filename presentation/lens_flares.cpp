// Flare visibility by two single-pixel read-backs per source, then additive sprites.
#include "presentation/lens_flares.h"

#include "presentation/projection.h"
#include "race/settings.h"
#include "resources/track_lighting.h"
#include "terrain/clamp.h"

#include <GL/gl.h>
#include <cmath>

namespace {

// A vector flare needs at least this linear depth (the sky), a point flare its own distance.
constexpr float sky_depth = 0.4f;
// Brings a point source's distance onto the scale that linear_depth returns. A point 1000.25 ahead
// needs (1000.25 - 0.25) * 0.00020001, a linear depth of about 0.2.
constexpr float point_depth_scale = 0.00020001f;
constexpr float edge_fraction = 1.0f / 32.0f;

// 1 inside, falling to 0 over the last m of either edge of -t..t.
float edge_factor(float s, float t, float m)
{
    // With t = 1 and m = 1/32, s = -1 gives 0, s = -1 + 1/64 gives 0.5, and the middle takes the
    // plain 1. Past an edge the quotient turns negative and the clamp makes it 0.
    float f = s < m - t ? (s + t) / m : s > t - m ? (t - s) / m : 1.0f;
    return clamp_unit_keeping_nan(f);
}

// Runs the cheap view tests first, so a source out of view costs no read-back. The screen point is
// written only for a source in view; older values left in the others do no harm, as drawing skips
// visibility 0.
float measure(flare* source, const float eye[3], const float rotation[9], int width, int height)
{
    float v[3];
    // A direction is not taken relative to the eye, so moving the eye never shifts it.
    for (int i = 0; i < 3; i++)
        v[i] = source->kind == flare_direction ? source->point[i] : source->point[i] - eye[i];
    const float* r = rotation;
    float c[3];
    for (int i = 0; i < 3; i++)
        c[i] = r[i] * v[0] + r[3 + i] * v[1] + r[6 + i] * v[2];
    float tx = view_half_width, ty = view_half_height;
    float ahead = -c[2];
    // Written as a negated test so that NaN coordinates fail too. The ahead > 0 part also stops a
    // source exactly at the eye, which would pass the first two comparisons and then divide 0 by
    // 0.
    if (!(std::fabs(c[0]) <= ahead * tx && std::fabs(c[1]) <= ahead * ty) || !(ahead > 0))
        return 0;
    float x = c[0] / ahead, y = c[1] / ahead;
    source->screen_x = x;
    source->screen_y = y;
    // At width 800, x = 0 gives pixel 400. x = tx gives 800, one past the last column, which the
    // range test below turns away.
    int px = (int)(clamp_unit_keeping_nan((x + tx) / (2 * tx)) * width);
    int py = (int)(clamp_unit_keeping_nan((y + ty) / (2 * ty)) * height);
    if (px < 0 || py < 0 || px >= width || py >= height)
        return 0;
    unsigned char rgb[3];
    glReadPixels(px, py, 1, 1, GL_RGB, GL_UNSIGNED_BYTE, rgb);
    if (rgb[0] <= flare_spot_level || rgb[1] <= flare_spot_level || rgb[2] <= flare_spot_level)
        return 0;
    float depth = 1;
    glReadPixels(px, py, 1, 1, GL_DEPTH_COMPONENT, GL_FLOAT, &depth);
    float seen = linear_depth(depth);
    float needed = source->kind == flare_direction
        ? sky_depth
        : clamp_unit_keeping_nan((ahead - 0.25f) * point_depth_scale);
    if (!(seen >= needed))
        return 0;
    // Taken from the smaller half size, so the fading border is equally wide on all four sides.
    float m = (tx < ty ? tx : ty) * edge_fraction;
    float across = edge_factor(x, tx, m), up = edge_factor(y, ty, m);
    return across < up ? across : up;
}

} // namespace

void measure_lens_flares(const float eye[3], const float rotation[9], int width, int height)
{
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    flare* sources = static_cast<flare*>(flare_list.items);
    for (int i = 0; i < flare_list.count; i++)
        sources[i].visibility = measure(&sources[i], eye, rotation, width, height);
}

void draw_flare_sprites()
{
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE);
    glEnable(GL_TEXTURE_2D);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
    const flare* sources = static_cast<const flare*>(flare_list.items);
    for (int i = 0; i < flare_list.count; i++) {
        const flare& f = sources[i];
        if (f.visibility == 0)
            continue;
        float x = f.screen_x, y = f.screen_y;
        for (int k = 0; k < f.element_count; k++) {
            const flare_element& e = f.elements[k];
            glBindTexture(GL_TEXTURE_2D, e.texture);
            glColor3f(
                f.visibility * e.colour[0], f.visibility * e.colour[1], f.visibility * e.colour[2]);
            float a = e.factors[0], b = e.factors[1], s = e.size;
            // b moves the sprite along the line through the centre (0, 0) and a moves it at right
            // angles to that line. For a source at (0.4, 0.2), a = 0 and b = -0.5 put the sprite
            // at (-0.2, -0.1), on the opposite side.
            float cx = b * x + a * y, cy = b * y - a * x;
            glBegin(GL_QUADS);
            glTexCoord2f(0, 1);
            glVertex3f(cx - s, cy + s, -1);
            glTexCoord2f(0, 0);
            glVertex3f(cx - s, cy - s, -1);
            glTexCoord2f(1, 0);
            glVertex3f(cx + s, cy - s, -1);
            glTexCoord2f(1, 1);
            glVertex3f(cx + s, cy + s, -1);
            glEnd();
        }
    }
}

void draw_lens_flares(const float eye[3], const float rotation[9])
{
    if (flare_list.count <= 0 || lens_flare_choice.current != choice_yes)
        return;
    // Every source is measured before the first sprite is added; otherwise one flare's light could
    // brighten the pixel another source is judged by.
    measure_lens_flares(eye, rotation, window_width, window_height);
    draw_flare_sprites();
}

// The areas a menu page drew, through the GL transform in place when each was drawn.
#include "presentation/drawn_areas.h"

#include "platform/gl_caps.h"
#include "presentation/projection.h"

#include <GL/gl.h>
#include <algorithm>

namespace {

constexpr int max_areas = 1024;

// In heights of the view from its top-left corner.
drawn_area areas[max_areas];
int area_count = 0;
bool recording = false;

// Where object point (x, y, 0) lands, in heights of the view: the modelview and projection
// matrices are column-major.
void to_view(
    const GLfloat* m, const GLfloat* p, float aspect, float x, float y, float* vx, float* vy)
{
    float e[4];
    for (int r = 0; r < 4; r++)
        e[r] = m[r] * x + m[4 + r] * y + m[12 + r];
    float c[4];
    for (int r = 0; r < 4; r++)
        c[r] = p[r] * e[0] + p[4 + r] * e[1] + p[8 + r] * e[2] + p[12 + r] * e[3];
    float w = c[3] != 0 ? c[3] : 1;
    *vx = (c[0] / w + 1) * 0.5f * aspect;
    *vy = (1 - c[1] / w) * 0.5f;
}

} // namespace

void begin_drawn_areas()
{
    area_count = 0;
    recording = true;
}

void end_drawn_areas() { recording = false; }

void note_drawn_area(float x0, float y0, float x1, float y1)
{
    if (!recording || !have_gl_context())
        return;
    GLfloat m[16], p[16];
    glGetFloatv(GL_MODELVIEW_MATRIX, m);
    glGetFloatv(GL_PROJECTION_MATRIX, p);
    float aspect = view_half_height > 0 ? view_half_width / view_half_height : 1;
    drawn_area a = {1e9f, 1e9f, -1e9f, -1e9f};
    const float xs[] = {x0, x1}, ys[] = {y0, y1};
    for (float x : xs)
        for (float y : ys) {
            float vx, vy;
            to_view(m, p, aspect, x, y, &vx, &vy);
            a = {std::min(a.x0, vx), std::min(a.y0, vy), std::max(a.x1, vx), std::max(a.y1, vy)};
        }
    if (area_count < max_areas) {
        areas[area_count++] = a;
        return;
    }
    // A page that draws more than the table holds: the last area grows to take the rest.
    drawn_area& last = areas[max_areas - 1];
    last = {std::min(last.x0, a.x0), std::min(last.y0, a.y0), std::max(last.x1, a.x1),
        std::max(last.y1, a.y1)};
}

const drawn_area* recorded_areas(int* count)
{
    *count = area_count;
    return areas;
}

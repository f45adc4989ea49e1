// Billboard keys, the byte-wise radix sort, texture grouping and the batched quads.
#include "presentation/billboard_drawing.h"

#include "race/settings.h"
#include "resources/bind_counts.h"
#include "terrain/particles.h"
#include "terrain/track_object_drawing.h"
#include "terrain/track_objects.h"

#include <GL/gl.h>
#include <climits>
#include <cmath>

// Draws the visible billboards as blended quads, far to near, with few texture changes.
// draw_billboards runs the steps in a fixed sequence: the listing stores a depth key in each entry
// it can place, the sort reads those keys, the grouping trades places where the picture allows it,
// and draw_order emits the quads. What passes between the steps is a list of indices into the
// shared billboard pool, so the pool must stay unchanged from listing to drawing.
int billboards_drawn = 0;

namespace {

constexpr int radix_bits = 8;
constexpr int radix_buckets = 1 << radix_bits;

// Zero alpha would leave the screen unchanged under the blending set in draw_order.
bool drawable(const billboard* b) { return b->texture != 0 && b->colour[3] != 0; }

// One stable counting pass over byte shift / 8 of the keys.
void counting_pass(const int* from, int* to, int count, int shift)
{
    int starts[radix_buckets] = {};
    for (int i = 0; i < count; i++)
        starts[((unsigned)get_billboard(from[i])->sort_key >> shift) & (radix_buckets - 1)]++;
    // Turns the counts into the first place of each bucket: counts 2, 0, 3 become 0, 2, 2.
    int total = 0;
    for (int& start : starts) {
        int n = start;
        start = total;
        total += n;
    }
    // Going forwards and bumping the bucket's place keeps entries with equal bytes in their order;
    // the passes over higher bytes rely on that.
    for (int i = 0; i < count; i++)
        to[starts[((unsigned)get_billboard(from[i])->sort_key >> shift) & (radix_buckets - 1)]++] =
            from[i];
}

struct edge {
    float left[2], right[2]; // bottom edge ends relative to the eye, (x, z)
};

edge bottom_edge(int index, const float right[2], const float eye[3])
{
    const billboard* b = get_billboard(index);
    float half = b->width * 0.5f;
    float cx = b->x - eye[0], cz = b->z - eye[2];
    return {
        {cx - right[0] * half, cz - right[1] * half}, {cx + right[0] * half, cz + right[1] * half}};
}

float cross(const float a[2], const float b[2]) { return a[0] * b[1] - a[1] * b[0]; }

// Compares directions from the eye along the ground, so heights do not count: two billboards one
// above the other still overlap. Edges that just touch give a cross product of 0 and do not.
bool overlaps(const edge& a, const edge& b)
{
    return cross(b.right, a.left) < 0 && cross(a.right, b.left) < 0;
}

// May the entry at order[to] move up to order[from + 1] past the ones in between?
bool may_move_up(const int* order, int from, int to, const float right[2], const float eye[3])
{
    // Moving up means being drawn before the entries in between, which shows only where the quads
    // cover each other.
    edge moving = bottom_edge(order[to], right, eye);
    for (int k = from + 1; k < to; k++)
        if (overlaps(bottom_edge(order[k], right, eye), moving))
            return false;
    return true;
}

void emit_quad(const billboard* b, const float right[2])
{
    // b->y is the foot of the quad, and the texture's t runs from 1 there to 0 at the top.
    float half = b->width * 0.5f;
    float sx = right[0] * half, sz = right[1] * half;
    float top = b->y + b->height;
    glColor4ubv(b->colour);
    glTexCoord2f(0, 1);
    glVertex3f(b->x - sx, b->y, b->z - sz);
    glTexCoord2f(1, 1);
    glVertex3f(b->x + sx, b->y, b->z + sz);
    glTexCoord2f(1, 0);
    glVertex3f(b->x + sx, top, b->z + sz);
    glTexCoord2f(0, 0);
    glVertex3f(b->x - sx, top, b->z - sz);
}

void draw_order(const int* order, int count, const float right[2])
{
    glDisable(GL_CULL_FACE);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glEnable(GL_TEXTURE_2D);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
    // Without depth writes, the transparent parts of a quad cannot hide what is drawn after it.
    glDepthMask(GL_FALSE);
    unsigned int bound = 0;
    bool open = false;
    for (int i = 0; i < count; i++) {
        const billboard* b = get_billboard(order[i]);
        if (b->texture != bound || !open) {
            // A texture cannot be bound between glBegin and glEnd, so the open batch ends first.
            // Textures A A B A take three batches.
            if (open)
                glEnd();
            glBindTexture(GL_TEXTURE_2D, b->texture);
            bound = b->texture;
            texture_switches++;
            glBegin(GL_QUADS);
            open = true;
        }
        emit_quad(b, right);
    }
    if (open)
        glEnd();
    billboards_drawn = count;
    glDepthMask(GL_TRUE);
    glEnable(GL_CULL_FACE);
}

} // namespace

int billboard_sort_key(float depth)
{
    // Depth -100 gives 16777216 - 102400 = 16674816, and depths below -16384 clamp to 0. NaN is
    // caught before the comparisons, which it would fail, leaving it to the int conversion.
    double key = std::floor((double)depth * billboard_key_scale + billboard_key_offset);
    if (std::isnan(key))
        return -1;
    return key < 0 ? 0 : key > INT_MAX ? INT_MAX : (int)key;
}

int list_billboards_in_front(const float rotation[9], const float eye[3], int* order)
{
    // The camera looks along minus this axis, so a larger projection is nearer, and one beyond the
    // eye's own lies behind it.
    const float z[3] = {rotation[2], rotation[5], rotation[8]};
    int eye_key = billboard_sort_key(z[0] * eye[0] + z[1] * eye[1] + z[2] * eye[2]);
    int count = 0;
    for (int i = 0; i < billboard_list.count; i++) {
        billboard* b = get_billboard(i);
        if (!drawable(b))
            continue;
        // A particle sorts its own size nearer than its place.
        float w = i < particle_pool_size ? b->width : 0.0f;
        // A particle 2 ft wide gains 2048 on its key, so one less than about 2 ft in front of the
        // eye is left out below.
        int key = billboard_sort_key(z[0] * b->x + z[1] * b->y + z[2] * b->z + w);
        if (key < 0)
            continue;
        b->sort_key = key;
        if (key < eye_key)
            order[count++] = i;
    }
    return count;
}

void sort_billboard_order(int* order, int* spare, int count)
{
    // Four passes, each into the other half, end back in order.
    for (int shift = 0; shift < 32; shift += 2 * radix_bits) {
        // The lowest byte goes first. The listed keys are not negative, so the top byte sorts
        // correctly as unsigned.
        counting_pass(order, spare, count, shift);
        counting_pass(spare, order, count, shift + radix_bits);
    }
    // With every billboard listed, this lands on the first int of the spare half, which is no
    // longer needed.
    order[count] = -1;
}

void group_billboard_textures(
    int* order, int count, int lookahead, const float right[2], const float eye[3])
{
    if (lookahead <= 1)
        return;
    for (int v = 0; v + 1 < count; v++) {
        unsigned int texture = get_billboard(order[v])->texture;
        int w = 1;
        // w stops at lookahead, so a match is at most lookahead - 1 places on. With lookahead 4, A
        // B C A finds w = 3 and becomes A A B C.
        while (w < lookahead && v + w < count && get_billboard(order[v + w])->texture != texture)
            w++;
        if (w < 2 || w >= lookahead || v + w >= count)
            continue;
        if (!may_move_up(order, v, v + w, right, eye))
            continue;
        int moving = order[v + w];
        // The passed entries each shift by one and keep their order. The moved entry is the next
        // v, so a run can go on growing.
        for (int k = v + w; k > v + 1; k--)
            order[k] = order[k - 1];
        order[v + 1] = moving;
    }
}

void draw_billboards(const float rotation[9], const float eye[3])
{
    // Cleared first, so the early returns below report 0.
    billboards_drawn = 0;
    int n = billboard_list.count;
    // The scratch holds two ints per billboard: the order and the sort's other half.
    if (n == 0 || billboard_sort_scratch.count < 2 * n)
        return;
    int* order = static_cast<int*>(billboard_sort_scratch.items);
    int count = list_billboards_in_front(rotation, eye, order);
    sort_billboard_order(order, order + n, count);
    // The horizontal perpendicular of the camera's z axis, shared by all the quads. Pitch shortens
    // it, to half at 60 degrees, hence the division by length.
    float rx = rotation[8], rz = -rotation[2];
    float length = std::sqrt(rx * rx + rz * rz);
    // Looking straight up or down there is no horizontal way to face the eye.
    if (!(length > 0))
        return;
    const float right[2] = {rx / length, rz / length};
    group_billboard_textures(order, count, billboard_optimize_lookahead, right, eye);
    draw_order(order, count, right);
}

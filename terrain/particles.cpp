// Ballistic particles with drag, kept on two lists through one fixed pool; each carries its
// position, size and colour into its own billboard for the scene drawing.
#include "terrain/particles.h"

#include <math.h>

#include "terrain/roost_type.h"
#include "terrain/terrain_data.h"
#include "terrain/tick_length.h"
#include "terrain/track_objects.h"

particle particle_pool[particle_pool_size];
particle* live_particles = nullptr;
particle* free_particles = nullptr;

namespace {

const float gravity = 32.0f; // ft/s^2

bool finite3(const float v[3]) { return isfinite(v[0]) && isfinite(v[1]) && isfinite(v[2]); }

// Null while no track has made the particles' billboards (or after it was freed).
billboard* billboard_of(const particle* p)
{
    if (p->billboard_index < 0 || p->billboard_index >= billboard_list.count)
        return nullptr;
    return get_billboard(p->billboard_index);
}

void place_billboard(billboard* b, const float position[3])
{
    b->x = position[0];
    b->y = position[1];
    b->z = position[2];
}

// A billboard without a texture is not drawn; the rest of it is left as it was.
void hide_billboard(const particle* p)
{
    if (billboard* b = billboard_of(p))
        b->texture = 0;
}

unsigned char faded(unsigned char colour, signed char fade)
{
    int value = colour + fade;
    return (unsigned char)(value < 0 ? 0 : value > 255 ? 255 : value);
}

} // namespace

void reset_particles()
{
    live_particles = nullptr;
    free_particles = nullptr;
    for (int i = particle_pool_size - 1; i >= 0; i--) {
        particle_pool[i].next = free_particles;
        free_particles = &particle_pool[i];
        hide_billboard(&particle_pool[i]);
    }
}

int spawn_particle(const float position[3], const float velocity[3], const roost_type* roost)
{
    // A throw without direction would fly as NaN; it is simply not made.
    if (!free_particles || !roost || !finite3(position) || !finite3(velocity))
        return 0;
    particle* p = free_particles;
    free_particles = p->next;
    p->roost = roost;
    for (int i = 0; i < 3; i++) {
        p->position[i] = position[i];
        p->velocity[i] = velocity[i];
    }
    if (billboard* b = billboard_of(p)) {
        place_billboard(b, position);
        b->width = b->height = roost->size;
        b->texture = roost->texture;
        for (int i = 0; i < 4; i++)
            b->colour[i] = roost->colour[i];
    }
    p->next = live_particles;
    live_particles = p;
    return 1;
}

void step_particles()
{
    const float dt = (float)tick_length;
    const terrain_data* terrain = active_terrain;
    bool ground = terrain && terrain->heights;
    particle** link = &live_particles;
    while (particle* p = *link) {
        // Drag beyond one tick's whole speed (or below none) would grow the speed without end.
        float drag = p->roost->drag * dt;
        drag = drag > 0.0f ? (drag < 1.0f ? drag : 1.0f) : 0.0f;
        for (int i = 0; i < 3; i++) {
            p->position[i] += p->velocity[i] * dt;
            p->velocity[i] -= p->velocity[i] * drag;
        }
        p->velocity[1] -= gravity * dt;
        if (billboard* b = billboard_of(p)) {
            place_billboard(b, p->position);
            b->height += p->roost->grow * dt;
            b->width = b->height; // it stays square
            for (int i = 0; i < 4; i++)
                b->colour[i] = faded(b->colour[i], p->roost->fade[i]);
        }
        // A rising particle is never retired, even below the ground.
        if (ground && p->velocity[1] < 0.0f &&
            terrain_height_at(terrain, p->position[0], p->position[2]) > p->position[1]) {
            hide_billboard(p);
            *link = p->next;
            p->next = free_particles;
            free_particles = p;
            continue;
        }
        link = &p->next;
    }
}

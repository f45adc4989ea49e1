// Ballistic particles with drag, kept on two lists through one fixed pool.
#include "presentation/particles.h"

#include <math.h>

#include "race/game_state.h"
#include "terrain/roost_type.h"
#include "terrain/terrain_data.h"

// Simulates thrown particles without allocating: after a reset each pool entry is on either the
// free or the live list, linked through its one next field. reset_particles must run first, since
// until then both lists are empty and spawn_particle returns 0. step_particles moves the live ones
// by one tick and returns landed ones to the free list.
particle particle_pool[particle_pool_size];
particle* live_particles = nullptr;
particle* free_particles = nullptr;

namespace {

const float gravity = 32.0f; // ft/s^2

bool finite3(const float v[3])
{
    return isfinite(v[0]) && isfinite(v[1]) && isfinite(v[2]);
}

}  // namespace

void reset_particles()
{
    live_particles = nullptr;
    free_particles = nullptr;
    // Counting down leaves the free list in array order, entry 0 first.
    for (int i = particle_pool_size - 1; i >= 0; i--) {
        particle_pool[i].next = free_particles;
        free_particles = &particle_pool[i];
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
        // A share of the velocity; above 1 it would reverse the flight.
        float drag = p->roost->drag * dt;
        for (int i = 0; i < 3; i++) {
            p->position[i] += p->velocity[i] * dt;
            p->velocity[i] -= p->velocity[i] * drag;
        }
        p->velocity[1] -= gravity * dt;
        // A rising particle is never retired, even below the ground.
        if (ground && p->velocity[1] < 0.0f
            && terrain_height_at(terrain, p->position[0], p->position[2]) > p->position[1]) {
            *link = p->next;
            // Overwritten only after *link has taken the old value, else the rest of the live list
            // would be lost.
            p->next = free_particles;
            free_particles = p;
            continue;
        }
        link = &p->next;
    }
}

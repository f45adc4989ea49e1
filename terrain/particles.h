// The pool of dirt and spray particles thrown by the wheels: spawned by the wheel effects,
// moved once per tick by the world step, retired when they fall back below the ground.
#pragma once

struct roost_type;

constexpr int particle_pool_size = 2000;

struct particle {
    float position[3];        // world feet
    float velocity[3];        // feet per second
    int billboard_index = -1; // its own entry of the billboard pool, set by the track load
    const roost_type* roost;
    particle* next; // in the live list or the free list
};

extern particle particle_pool[particle_pool_size];
extern particle* live_particles;
extern particle* free_particles;

// No particle live, every one free in pool order and its billboard not drawn.
void reset_particles();
// 1 when a particle was taken from the free list, 0 when none is free or a value is not finite.
// Its billboard takes the roost type's size, texture and colour.
int spawn_particle(const float position[3], const float velocity[3], const roost_type* roost);
// One tick of flight, growth and fading for every live particle; one that falls below the
// ground is retired and its billboard no longer drawn.
void step_particles();

// The contacts a rider makes before each world step: both wheels and the body shapes against
// the terrain, a rider against a track object, two riders against each other; the bail that a
// hard hit starts, the ramming marks, and the one-step tether that pulls a rider back on.
#pragma once
#include <ode/ode.h>

struct rider_state;
struct collision_shape;

// Part mask: one bit per part of a rider in the pair tests.
constexpr int part_frame = 0x01;
constexpr int part_front_wheel = 0x02;
constexpr int part_rear_wheel = 0x04;
constexpr int part_fork_upper = 0x08;
constexpr int part_fork_lower = 0x10;
constexpr int part_swingarm = 0x20;
constexpr int part_rider = 0x40;
constexpr int part_bike_front = part_front_wheel | part_fork_lower;

// Ticks of a bail before the extra ticks of the knockout table.
constexpr int bail_ticks = 512;
// Squared speed (ft/s) above which a hit of a track object with the rider shape bails.
constexpr float object_bail_speed_squared = 400;

// Non-zero when a wheel or a shape of the rider touches active_terrain.
int collide_rider_terrain(rider_state* rider);
// History-driven riders get no contacts.
int skip_rider_contacts(rider_state* rider);
// Mask of the rider's parts that touched the other shape at its pose (other_body may be null).
// With front_test_only the front wheel and both fork shapes only test.
int contact_rider_pair_parts(rider_state* rider, collision_shape* other, dBodyID other_body,
    const float position[3], const float rotation[9], int mode, int front_test_only);
// The rider against a track object with contact joints; a hard hit of the rider shape bails.
int check_object_bail(rider_state* rider, collision_shape* object, dBodyID object_body,
    const float position[3], const float rotation[9]);
// Mask of b's parts that touched a; marks who rode into whom. Online, b's front only tests
// against a's rear parts and body.
int collide_riders(rider_state* a, rider_state* b, int online);
// collide_riders(riders[i], riders[j], 0) for every pair i < j in that order, leaving out only
// pairs too far apart for any of its tests to touch: the same joints, forces and marks.
void collide_rider_pairs(rider_state* const* riders, int count);
// The rider comes off the bike: joint detached, crash points at the feet, bail timer set.
void start_bail(rider_state* rider);
// Pulls a point of each body together during the next step when they are more than max_length
// apart (points in their bodies' frames).
void tether_body_points(
    dBodyID a, const float point_a[3], dBodyID b, const float point_b[3], float max_length);

// Dirt and spray thrown by the wheels: once per tick the world step calls emit_wheel_effects for
// every rider; each wheel on the ground throws the roost types of the tile type under it through
// the particle pool. The order of the random draws is part of the behaviour: one seed, one race.
#pragma once

struct rider_state;
struct wheel_contact;

// Largest spread of thrown dirt about the axle, radians.
constexpr float front_roost_angle = 0.3926991f; // pi/8
constexpr float rear_roost_angle = 6.2831855f;  // 2 pi

// The particles of one rider for one tick. use_stored is 1 when the contact pass made this
// tick's wheel contacts, 0 for history-driven riders, whose contacts are found here.
void emit_wheel_effects(rider_state* rider, int use_stored);

// One wheel's contact (unless stored) and its particles, at most budget per roost type.
void sample_wheel_contact(wheel_contact* wheel, int use_stored, int budget, float max_angle);

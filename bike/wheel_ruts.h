// Wheel ruts: where a wheel pushes on the ground a mark is queued in the rider's ring; once the
// bike has moved on, old marks are pressed into the height field, the ground pushed down at the
// mark and piled up behind it. The world step calls press_wheel_ruts after the physics step
// while ruts are on (erode_strength above 0).
#pragma once

struct rider_state;
struct wheel_contact;

// Queues a mark for the wheel when it touches and pushes hard enough; a full ring drops it.
void queue_wheel_mark(rider_state* rider, const wheel_contact* wheel);

// Queues both wheels' marks, then presses up to four marks that lie 10 ft or more behind the bike.
void press_wheel_ruts(rider_state* rider);

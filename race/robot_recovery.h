// The robot's slow recovery back to its path, and at last a tow, when it stopped getting along.
#pragma once

struct rider_state;

// One tick of riding back toward the path target, or of being towed there.
void recover(rider_state* rider);

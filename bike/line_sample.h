// One point of a racing line or of a robot's followed path, 32 ticks apart.
#pragma once

struct line_sample {
    float x, y, z; // frame centre, feet
    float speed;   // ft/s; negative when neither wheel touched the ground
    float pitch;   // the frame's tilt angle, radians
};

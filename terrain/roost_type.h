// One kind of dirt or spray that a ground material throws from a spinning wheel.
// Filled by the tile type reader, emitted by the wheel effects, moved and drawn by the particle code.
#pragma once

enum { roost_none = 0, roost_dirt = 1, roost_splash = 2 };

struct roost_type {
    int kind;             // roost_none ends a tile type's list
    unsigned int texture; // GL texture name, 0 until textures are loaded
    float count;
    float dig;
    float slip_threshold;
    float slow_angle;
    float fast_angle;
    float slow_speed;
    float fast_speed;
    float size;
    float grow;
    float drag;
    float vscale;
    float randomize;
    unsigned char colour[4]; // R, G, B, A
    signed char fade[4];     // change of R, G, B, A per tick
    const char*
        texture_name; // interned; kept so the texture can be loaded once a GL context exists
};

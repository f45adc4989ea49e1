// One textured rectangle laid on the ground, an element of the terrain's decal list.
// Read from the track's decals file; drawn only inside the ground textures.
#pragma once

struct decal {
    unsigned char* pixels; // RGBA mip chain for the software back end, else null
    int width;
    int height;
    unsigned int texture; // GL texture names, 0 when absent
    unsigned int normal_texture;
    unsigned int specular_texture;
    float x; // centre, world x and z
    float z;
    float angle;  // radians, as in the file
    float size;   // side along the texture's t axis
    float aspect; // side along s divided by size
    float sin_angle;
    float cos_angle;
    const char* name; // interned texture name, written back by the terrain saver
};

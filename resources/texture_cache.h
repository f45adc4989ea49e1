// The texture manager: every texture is asked for by file name and loaded once, kept in a cache
// with generations so that a new level keeps what it uses again and purges the rest. Knows LINK
// files (one name standing for another) and ANIM1 animations besides the image formats.
#pragma once
#include "platform/growable_array.h"

#include <cstdint>

struct texture_entry {
    unsigned int gl_name;
    int generation;   // texture_generation when last used; 0 = start-up, kept for good
    int64_t bytes;    // what the load added to texture_memory
    char* image_text; // the PNG's image text, owned, may be null
    const char* name; // stored in the same block, behind the record
};

struct texture_link {
    const char* name;   // interned
    const char* target; // interned; "@colors/white.png" until the target has loaded
};

struct texture_cache_state {
    growable_array textures;   // texture_entry pointers, in load order
    growable_array links;      // texture_link elements
    growable_array animations; // anim_texture pointers
};

extern texture_cache_state texture_cache;
extern int texture_generation;

// The GL name of the texture file, or 0 when nothing could be loaded (or without a GL context).
unsigned int load_texture(const char* name);
// Of the first entry with that GL name; null when none.
const char* get_texture_name(unsigned int gl_name);
const char* get_texture_text(unsigned int gl_name);
// Deletes the textures, images and animations the current generation did not use.
void purge_textures();

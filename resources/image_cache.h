// The image cache: RGBA mip chains kept in memory by file name for the software ground
// textures, with the texture cache's generations.
#pragma once
#include "platform/growable_array.h"

#include <cstdint>

struct image_entry {
    int width;
    int height;
    int depth;             // always 4
    unsigned char* pixels; // RGBA mip chain, owned
    int generation;
    int64_t bytes;    // width x height x 4
    const char* name; // stored in the same block, behind the record
};

// image_entry pointers, in load order.
extern growable_array image_cache;

// Hands out the cached RGBA chain (owned by the cache) and its size; 0 when nothing loads.
int load_image(const char* name, unsigned char** pixels, int* width, int* height);
// The name of the first entry whose block is pixels; null when none.
const char* get_image_name(const unsigned char* pixels);
// Part of purge_textures: deletes the images the current generation did not use.
void purge_images();

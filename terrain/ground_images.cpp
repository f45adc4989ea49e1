// Loading the ground's pictures through the texture and image caches, which own them. Decals of
// normal-mapped ground also take their normal and specular maps.
#include "terrain/ground_images.h"

#include <stdlib.h>
#include <string.h>

#include <initializer_list>

#include "platform/memory.h"
#include "resources/image_cache.h"
#include "resources/texture_cache.h"
#include "terrain/terrain_files.h"

namespace {

// The decal texture's companion of the word: "_tnorm" or "_tspec" in place of its ending, as a
// PNG or else a PPM.
unsigned int load_decal_companion(const char* name, const char* word)
{
    const char* dot = strrchr(name, '.');
    if (!dot)
        return 0;
    unsigned int texture = 0;
    for (const char* kind : {".png", ".ppm"}) {
        char ending[16];
        strcpy(ending, word);
        strcat(ending, kind);
        char* file = replace_suffix(name, dot, ending);
        texture = load_texture(file);
        free(file);
        if (texture)
            break;
    }
    return texture;
}

} // namespace

void load_tile_pictures(terrain_data* terrain)
{
    for (int k = 0; k < terrain->tile_type_count; k++) {
        const char* name = terrain->tile_texture_names[k];
        if (name && terrain->back_end == 1) {
            if (!load_image(name, &terrain->tile_pixels[k], &terrain->tile_widths[k],
                    &terrain->tile_heights[k]))
                terrain->tile_pixels[k] = nullptr;
        } else if (name) {
            terrain->tile_textures[k] = load_texture(name);
        }
        for (roost_type& roost : terrain->roost_types[k]) {
            if (roost.kind != roost_none && roost.texture_name)
                roost.texture = load_texture(roost.texture_name);
        }
    }
}

void load_decal_pictures(terrain_data* terrain)
{
    decal* decals = (decal*)terrain->decals.items;
    if (!decals)
        return;
    int kept = 0;
    for (int k = 0; k < terrain->decals.count; k++) {
        decal d = decals[k];
        if (terrain->back_end == 1) {
            if (!load_image(d.name, &d.pixels, &d.width, &d.height))
                d.pixels = nullptr;
        } else {
            d.texture = load_texture(d.name);
        }
        if (terrain->normal_maps_on) {
            d.normal_texture = load_decal_companion(d.name, "_tnorm");
            d.specular_texture = load_decal_companion(d.name, "_tspec");
        }
        if (d.pixels || d.texture)
            decals[kept++] = d;
    }
    terrain->decals.count = kept;
}

// load_image and its purge.
#include "resources/image_cache.h"

#include "platform/memory.h"
#include "resources/cache_lookup.h"
#include "resources/console.h"
#include "resources/gl_texture.h"
#include "resources/image.h"
#include "resources/png_image.h"
#include "resources/start_settings.h"
#include "resources/stream.h"
#include "resources/stream_scanf.h"
#include "resources/texture_cache.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

// Serves textures as RGBA mip chains by file name. load_image answers from the cache when it can;
// otherwise it tries read_other_image, then the PNG reader, passes the result through the
// power-of-two resampling, widens RGB to RGBA and appends a new entry. Each entry carries a
// generation that a hit brings up to date, and purge_images frees the entries left behind. Pixels
// handed out stay the cache's property, so a caller must ask again in a new generation before the
// purge.
growable_array image_cache = {};

namespace {

const char* image_entry_name(const void* entry)
{
    return static_cast<const image_entry*>(entry)->name;
}

image_entry** image_entries() { return static_cast<image_entry**>(image_cache.items); }

// Reads the non-PNG formats; 0 when the file holds none of them (or does not open).
int read_other_image(
    const char* name, int skip, unsigned char** pixels, int* width, int* height, int* channels)
{
    stream* in = stream_open(name, "rb");
    if (!in) {
        if (debug_level >= 1) {
            char message[1024];
            snprintf(message, sizeof message, "Can't open texture \"%.900s\"", name);
            console_print(message);
        }
        // Unlike 0, which sends load_image on to the PNG reader, -1 makes it give up at once.
        return -1;
    }
    char word[16];
    if (stream_scanf(in, "%15s", word) != 1) {
        stream_close(in);
        return -1;
    }
    *channels = 0;
    // A reader that refuses its header leaves *channels at 0, so the file is then offered to the
    // PNG reader like one with an unknown first word.
    if (strcmp(word, "Q7") == 0 && read_delta_image(word, in, 4, pixels, width, height))
        *channels = 4;
    else if (strcmp(word, "Q6") == 0 && read_delta_image(word, in, 3, pixels, width, height))
        *channels = 3;
    else if ((strcmp(word, "P3") == 0 || strcmp(word, "P6") == 0) &&
        read_ppm(word, in, pixels, width, height))
        *channels = 3;
    stream_close(in);
    if (*channels)
        *pixels = resample_image_pow2(*pixels, width, height, *channels, skip);
    return *channels != 0;
}

// Converts the whole chain, not just the top level, and frees rgb, so the caller must replace its
// pointer with the result. Pixel 2, for example, moves from bytes 6..8 to bytes 8..10, with its
// alpha at byte 11.
unsigned char* rgb_chain_to_rgba(unsigned char* rgb, int width, int height)
{
    size_t count = mip_chain_pixels(width, height);
    unsigned char* rgba = static_cast<unsigned char*>(xmalloc(count * 4));
    for (size_t i = 0; i < count; i++) {
        memcpy(rgba + i * 4, rgb + i * 3, 3);
        rgba[i * 4 + 3] = 255;
    }
    free(rgb);
    return rgba;
}

} // namespace

int load_image(const char* name, unsigned char** pixels, int* width, int* height)
{
    // The array holds pointers, so an entry keeps its address when the array grows.
    if (!image_cache.items)
        init_growable_array(&image_cache, sizeof(image_entry*));
    int skip = texture_skip_levels;
    // The mark is dropped before the lookup, so both spellings of a name share one entry.
    if (name[0] == '!') {
        name++;
        skip = 0;
    }
    int hit = find_cached_name(&image_cache, name, image_entry_name);
    if (hit >= 0) {
        image_entry* entry = image_entries()[hit];
        // Generation 0 is left as it is, because purge_images keeps such entries for good.
        if (entry->generation != 0 && entry->generation != texture_generation)
            entry->generation = texture_generation;
        *pixels = entry->pixels;
        *width = entry->width;
        *height = entry->height;
        return 1;
    }

    unsigned char* chain = nullptr;
    int w = 0;
    int h = 0;
    int channels = 0;
    int read = read_other_image(name, skip, &chain, &w, &h, &channels);
    if (read < 0)
        return 0;
    if (!read) {
        char* text = nullptr;
        if (!read_png(name, &chain, &w, &h, &channels, &text))
            return 0;
        free(text);
        // read_other_image has already resampled what it read; only a PNG still needs it here.
        chain = resample_image_pow2(chain, &w, &h, channels, skip);
    }
    if (channels == 3)
        chain = rgb_chain_to_rgba(chain, w, h);

    size_t length = strlen(name);
    // The name lies directly behind the record, so one free releases both; the pixels are a block
    // of their own.
    image_entry* entry = static_cast<image_entry*>(xmalloc(sizeof(image_entry) + length + 1));
    char* stored_name = reinterpret_cast<char*>(entry + 1);
    memcpy(stored_name, name, length + 1);
    *entry = {w, h, 4, chain, texture_generation, int64_t(w) * h * 4, stored_name};
    // Not recorded, the pixels are never freed: the caller does not own them.
    if (!array_append(&image_cache, &entry))
        free(entry);
    *pixels = chain;
    *width = w;
    *height = h;
    return 1;
}

// Compares addresses, not contents: a pointer further into a chain finds nothing.
const char* get_image_name(const unsigned char* pixels)
{
    for (int i = 0; i < image_cache.count; i++)
        if (image_entries()[i]->pixels == pixels)
            return image_entries()[i]->name;
    return nullptr;
}

void purge_images()
{
    // Going down from the end, a removal at i disturbs only places already visited.
    for (int i = image_cache.count - 1; i >= 0; i--) {
        image_entry* entry = image_entries()[i];
        if (entry->generation == 0 || entry->generation == texture_generation)
            continue;
        if (debug_level >= 1) {
            char message[1024];
            snprintf(message, sizeof message, "deleting image %.900s", entry->name);
            console_print(message);
        }
        free(entry->pixels);
        free(entry);
        remove_cached_item(&image_cache, i);
    }
}

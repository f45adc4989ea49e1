// load_texture, LINK files and the purge of the texture, image and animation caches.
#include "resources/texture_cache.h"

#include "platform/gl_caps.h"
#include "platform/memory.h"
#include "resources/anim_texture.h"
#include "resources/cache_lookup.h"
#include "resources/console.h"
#include "resources/gl_texture.h"
#include "resources/image.h"
#include "resources/image_cache.h"
#include "resources/intern.h"
#include "resources/png_image.h"
#include "resources/start_settings.h"
#include "resources/stream.h"
#include "resources/stream_scanf.h"
#include "resources/trim_blanks.h"

#include <GL/gl.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

// Loads textures by name and keeps them until a purge finds them unused in the current generation.
// load_named does the work: it drops a leading '!', swaps a known link for its target, looks in
// the cache, and otherwise opens the file and picks a reader by its first word. A LINK file goes
// through follow_link, which calls load_named again one level deeper. The other formats end in
// record_entry, which stores the GL name under the file name. purge_textures goes by the
// generation that loads and cache hits stamp on the entries.
texture_cache_state texture_cache = {};
int texture_generation = 0;

namespace {

const char* const white_texture = "@colors/white.png";
constexpr int max_link_bytes = 1023;
// Each link file in a chain costs a nested load; a longer chain is refused.
constexpr int max_link_depth = 32;

const char* texture_entry_name(const void* entry)
{
    return static_cast<const texture_entry*>(entry)->name;
}

texture_entry** texture_entries()
{
    return static_cast<texture_entry**>(texture_cache.textures.items);
}

texture_link* texture_links() { return static_cast<texture_link*>(texture_cache.links.items); }

anim_texture** animations() { return static_cast<anim_texture**>(texture_cache.animations.items); }

// The items pointer of textures stands for all three arrays, so they have to be set up together.
// load_named calls this first, before it touches links or textures.
void create_arrays()
{
    if (texture_cache.textures.items)
        return;
    init_growable_array(&texture_cache.textures, sizeof(texture_entry*));
    init_growable_array(&texture_cache.links, sizeof(texture_link));
    init_growable_array(&texture_cache.animations, sizeof(anim_texture*));
}

// The format must hold exactly one %s. Callers cut the name to 900 characters there, so the text
// after it still fits in the message.
void post(const char* format, const char* text)
{
    char message[1024];
    snprintf(message, sizeof message, format, text);
    console_print(message);
}

// A power of two has a single bit set, so clearing its lowest bit leaves nothing: 64 & 63 is 0,
// but 6 & 5 is 4. Zero and negative sizes are refused first.
int is_power_of_two(int value) { return value > 0 && (value & (value - 1)) == 0; }

// The marker stands just before the extension, as in "road-hrepeat.png". "-repeat." does not match
// inside "-hrepeat.", because of the letter after the dash, so the one-way markers do not switch
// on both directions.
int wrap_flags(const char* name)
{
    int flags = 0;
    if (strstr(name, "-hrepeat."))
        flags |= texture_repeat_s;
    if (strstr(name, "-vrepeat."))
        flags |= texture_repeat_t;
    if (strstr(name, "-repeat."))
        flags |= texture_repeat_s | texture_repeat_t;
    return flags;
}

// Takes over image_text and returns the name under which the texture was stored. Record and name
// share one block, so a single free releases both.
const char* record_entry(const char* name, unsigned int gl_name, int64_t bytes, char* image_text)
{
    size_t length = strlen(name);
    texture_entry* entry = static_cast<texture_entry*>(xmalloc(sizeof(texture_entry) + length + 1));
    char* stored_name = reinterpret_cast<char*>(entry + 1);
    memcpy(stored_name, name, length + 1);
    entry->gl_name = gl_name;
    entry->generation = texture_generation;
    entry->bytes = bytes;
    entry->image_text = image_text;
    entry->name = stored_name;
    if (!array_append(&texture_cache.textures, &entry)) {
        // Without room in the array the texture still works but is not cached. The name is
        // interned because the block that held it is freed here, and the caller takes a null name
        // to mean that nothing loaded.
        const char* kept = intern_name(name);
        free(image_text);
        free(entry);
        return kept;
    }
    return entry->name;
}

unsigned int load_named(const char* asked, int depth, const char** found);

// The stream is after the word "LINK". The link is recorded before its target loads, so a link
// leading back to itself ends on the white texture.
unsigned int follow_link(stream* in, const char* name, int depth, const char** found)
{
    texture_link link = {intern_name(name), intern_name(white_texture)};
    // An index and not a pointer, since the nested load may append more links and move the array.
    int index = texture_cache.links.count;
    int recorded = array_append(&texture_cache.links, &link);

    char buffer[max_link_bytes + 1];
    int count = stream_read(in, buffer, max_link_bytes);
    stream_close(in);
    // A failed or empty read gives an empty target. At most 1023 bytes were read, so the closing
    // zero fits.
    buffer[count > 0 ? count : 0] = 0;
    const char* target = trim_blanks(buffer);

    // Depth is 0 for the name first asked for, so 32 links are followed and the 33th is refused.
    // The record made above stays, so a later request for this name goes to the white texture.
    if (depth >= max_link_depth) {
        post("Warning: too many links to texture '%.900s'", name);
        return 0;
    }
    unsigned int gl_name = load_named(target, depth + 1, found);
    // Stores the entry finally reached and not the text of the file, so chains collapse: when a
    // leads to b and b to c.png, both records end up naming c.png. The name is interned because
    // the entry's own copy goes away when the entry is purged.
    if (*found && recorded)
        texture_links()[index].target = intern_name(*found);
    return gl_name;
}

// Returns the GL name; *found becomes the name of the entry that serves the texture, null when
// nothing loaded (without a GL context a loaded texture has the GL name 0).
unsigned int load_named(const char* asked, int depth, const char** found)
{
    *found = nullptr;
    create_arrays();
    int skip = texture_skip_levels;
    int flags = 0;
    int64_t memory_before = texture_memory;

    const char* name = asked;
    // The mark is removed before both lookups, so "!a.png" and "a.png" share one entry, and the
    // first load decides which skip value it was made with.
    if (name[0] == '!') {
        name++;
        skip = 0;
    }
    // One step is enough, since a finished record names a real entry. While a link is still
    // loading its record names the white texture, which is what breaks a loop: a to b and back to
    // a finds the record of a and loads white.
    for (int i = 0; i < texture_cache.links.count; i++) {
        if (strcmp(texture_links()[i].name, name) == 0) {
            name = texture_links()[i].target;
            break;
        }
    }

    int hit = find_cached_name(&texture_cache.textures, name, texture_entry_name);
    if (hit >= 0) {
        texture_entry* entry = texture_entries()[hit];
        // First use in this generation: the stamp saves the entry from the next purge and its
        // bytes are counted again. Later hits find the stamps equal and do not count twice.
        // Generation 0 is left alone, as those entries are never purged.
        if (entry->generation != 0 && entry->generation != texture_generation) {
            entry->generation = texture_generation;
            texture_memory += entry->bytes;
        }
        *found = entry->name;
        return entry->gl_name;
    }

    stream* in = stream_open(name, "rb");
    if (!in) {
        if (debug_level >= 1)
            post("Can't open texture \"%.900s\"", name);
        return 0;
    }
    char word[16];
    // The first word selects the format. A PNG matches none of the words tested below, so its
    // stream is closed and read_png opens the file again by name. An image whose reader fails
    // takes the same way.
    if (stream_scanf(in, "%15s", word) != 1) {
        stream_close(in);
        return 0;
    }
    flags |= wrap_flags(name);

    int loaded = 0;
    unsigned int gl_name = 0;
    anim_texture* anim = nullptr;
    unsigned char* pixels = nullptr;
    int width = 0;
    int height = 0;
    int channels = 0;
    if (strcmp(word, "Q7") == 0 && read_delta_image(word, in, 4, &pixels, &width, &height))
        channels = 4;
    else if (strcmp(word, "Q6") == 0 && read_delta_image(word, in, 3, &pixels, &width, &height))
        channels = 3;
    else if ((strcmp(word, "P3") == 0 || strcmp(word, "P6") == 0) &&
        read_ppm(word, in, &pixels, &width, &height))
        channels = 3;
    if (channels) {
        gl_name = create_texture_pow2(pixels, width, height, channels, skip, flags);
        free(pixels);
        loaded = 1;
    } else if (strcmp(word, "ANIM1") == 0) {
        anim = read_anim_texture(in, flags);
        if (anim) {
            gl_name = anim->gl_name;
            loaded = 1;
        }
    } else if (strcmp(word, "LINK") == 0) {
        return follow_link(in, name, depth, found);
    }
    stream_close(in);

    char* image_text = nullptr;
    if (!loaded) {
        if (!read_png(name, &pixels, &width, &height, &channels, &image_text))
            return 0;
        if (image_text && strstr(image_text, "[compress]"))
            flags |= texture_compressed;
        // The setting overrides the image's own wish: 0 never compresses, 2 always does, and with
        // other values the "[compress]" mark in the PNG's text decides.
        if (texture_compress == 0)
            flags &= ~texture_compressed;
        else if (texture_compress == 2)
            flags |= texture_compressed;
        gl_name = create_texture_pow2(pixels, width, height, channels, skip, flags);
        free(pixels);
    }
    // An animation leaves width and height at 0, so it has to be kept away from the size check in
    // the other branch.
    if (anim) {
        if (!array_append(&texture_cache.animations, &anim))
            free_anim_texture(anim);
    } else if (!is_power_of_two(width) || !is_power_of_two(height)) {
        char message[1024];
        snprintf(message, sizeof message, "Warning: Non power of 2 texture '%.950s'", name);
        console_print(message);
    }
    *found = record_entry(name, gl_name, texture_memory - memory_before, image_text);
    return gl_name;
}

// Tells purge_textures whether an animation still has a cache entry that carries its GL name.
int texture_in_use(unsigned int gl_name)
{
    for (int i = 0; i < texture_cache.textures.count; i++)
        if (texture_entries()[i]->gl_name == gl_name)
            return 1;
    return 0;
}

} // namespace

unsigned int load_texture(const char* name)
{
    const char* found = nullptr;
    return load_named(name, 0, &found);
}

const char* get_texture_name(unsigned int gl_name)
{
    for (int i = 0; i < texture_cache.textures.count; i++)
        if (texture_entries()[i]->gl_name == gl_name)
            return texture_entries()[i]->name;
    return nullptr;
}

const char* get_texture_text(unsigned int gl_name)
{
    for (int i = 0; i < texture_cache.textures.count; i++)
        if (texture_entries()[i]->gl_name == gl_name)
            return texture_entries()[i]->image_text;
    return nullptr;
}

void purge_textures()
{
    // Runs backwards so that removing entry i does not disturb the indices still to be visited.
    for (int i = texture_cache.textures.count - 1; i >= 0; i--) {
        texture_entry* entry = texture_entries()[i];
        if (entry->generation == 0 || entry->generation == texture_generation)
            continue;
        if (debug_level >= 1) {
            char message[1024];
            snprintf(
                message, sizeof message, "deleting tid %u (%.900s)", entry->gl_name, entry->name);
            console_print(message);
        }
        // Entries loaded without a GL context have the name 0 and nothing to delete in GL.
        if (entry->gl_name && have_gl_context())
            glDeleteTextures(1, &entry->gl_name);
        free(entry->image_text);
        free(entry);
        remove_cached_item(&texture_cache.textures, i);
    }
    purge_images();
    // Must come after the texture loop: an animation is kept as long as an entry with its GL name
    // remains, so its entry has to be gone first.
    for (int i = texture_cache.animations.count - 1; i >= 0; i--) {
        anim_texture* anim = animations()[i];
        if (texture_in_use(anim->gl_name))
            continue;
        if (debug_level >= 1) {
            char message[128];
            snprintf(message, sizeof message, "deleting anim %d for tid %u", i, anim->gl_name);
            console_print(message);
        }
        free_anim_texture(anim);
        remove_cached_item(&texture_cache.animations, i);
    }
}

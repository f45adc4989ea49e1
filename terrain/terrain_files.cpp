// load_terrain and the terrain saver: the order in which a track folder's ground files are read,
// their checks, and their writing back.
#include "terrain/terrain_files.h"

#include <math.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <string>
#include <vector>

#include "platform/gl_caps.h"
#include "platform/log.h"
#include "platform/memory.h"
#include "resources/console.h"
#include "resources/gl_texture.h"
#include "resources/image.h"
#include "resources/intern.h"
#include "resources/png_image.h"
#include "resources/start_settings.h"
#include "resources/stream.h"
#include "resources/stream_scanf.h"
#include "resources/whole_file.h"
#include "terrain/decal_grid.h"
#include "terrain/ground_images.h"
#include "terrain/ground_textures.h"
#include "terrain/height_field.h"
#include "terrain/terrain_lod.h"
#include "terrain/terrain_shading.h"
#include "terrain/tile_types.h"
#include "terrain/track_loader.h"

namespace {

// The text is cut to the 1024-byte line, so callers with long paths limit them in the format:
// '%.950s' keeps the closing quote of the message. The format must hold a single string
// conversion.
void post(const char* format, const char* text)
{
    char line[1024];
    snprintf(line, sizeof line, format, text);
    console_print(line);
}

void post_size(const char* format, int width, int height)
{
    char line[128];
    snprintf(line, sizeof line, format, width, height);
    console_print(line);
}

size_t sample_count(const terrain_data* terrain) { return (size_t)terrain->dim * terrain->dim; }

// With levels = 3 a side has 8 tiles, so the map is 64 bytes, while dim is 17 samples per side.
// The shift is done in size_t so that the product is not formed in int.
size_t tile_count(const terrain_data* terrain)
{
    size_t n = (size_t)1 << terrain->levels;
    return n * n;
}

// shadingx2.ppm holds the stored half-intensity values; shading.ppm full ones, halved here.
int read_shading(terrain_data* terrain, const char* folder)
{
    // The flag doubles as the shift count in the copy loop: 0 keeps each byte, 1 halves it, so 255
    // becomes 127.
    int halve = 0;
    stream* file = open_track_file(folder, "shadingx2.ppm", "rb", 0);
    if (!file) {
        file = open_track_file(folder, "shading.ppm", "rb", 1);
        if (!file)
            return 0;
        halve = 1;
    }
    unsigned char* pixels = nullptr;
    int width = 0, height = 0;
    int read = read_image_stream(file, &pixels, &width, &height);
    stream_close(file);
    if (!read) {
        console_print("Error reading shading");
        return 0;
    }
    // This check has to precede the copy, which reads 3 x dim x dim bytes from pixels whatever
    // size the picture had. On a mismatch the pixels are freed here and the record's shading stays
    // unallocated.
    if (width != terrain->dim || height != terrain->dim) {
        free(pixels);
        post_size("Bad shading dimensions (%dx%d)", width, height);
        return 0;
    }
    size_t bytes = 3 * sample_count(terrain);
    terrain->shading = (unsigned char*)xmalloc(bytes);
    for (size_t k = 0; k < bytes; k++)
        terrain->shading[k] = (unsigned char)(pixels[k] >> halve);
    free(pixels);
    return 1;
}

// shadows.pgm holds light (255 lit); the record keeps the shadow amount. Without it all is lit.
int read_shadows(terrain_data* terrain, const char* folder)
{
    size_t samples = sample_count(terrain);
    stream* file = open_track_file(folder, "shadows.pgm", "rb", 0);
    if (!file) {
        terrain->shadows = (unsigned char*)xmalloc(samples);
        memset(terrain->shadows, 0, samples);
        return 1;
    }
    unsigned char* pixels = nullptr;
    int width = 0, height = 0;
    int read = read_pgm(file, &pixels, &width, &height);
    stream_close(file);
    if (!read) {
        console_print("Error reading shadows");
        return 0;
    }
    if (width != terrain->dim || height != terrain->dim) {
        free(pixels);
        log_printf("Bad shadow dimensions (%dx%d)\n", width, height);
        return 0;
    }
    terrain->shadows = (unsigned char*)xmalloc(samples);
    // Light becomes shadow amount: a stored 255 gives 0 and a stored 0 gives 255, the same scale
    // as the zero fill used when there is no file.
    for (size_t k = 0; k < samples; k++)
        terrain->shadows[k] = (unsigned char)(255 - pixels[k]);
    free(pixels);
    return 1;
}

// tileinfo, else the older texturelist. A track without a single tile type has no ground to
// look materials up in, so it does not load.
int read_tile_types(terrain_data* terrain, const char* folder)
{
    const char* name = "tileinfo";
    // Opened as not required, so a missing tileinfo goes unmentioned; only when texturelist is
    // missing too is a message posted, and it names texturelist.
    stream* file = open_track_file(folder, name, "rb", 0);
    if (file) {
        read_tileinfo(terrain, file);
    } else {
        name = "texturelist";
        file = open_track_file(folder, name, "rb", 1);
        if (!file)
            return 0;
        read_texturelist(terrain, file);
    }
    stream_close(file);
    // read_tile_map relies on this test: with a count of 0 its highest index would wrap from -1 to
    // 255 and limit nothing.
    if (terrain->tile_type_count == 0) {
        std::string path = std::string(folder) + "/" + name;
        post("No tile types in '%.950s'", path.c_str());
        return 0;
    }
    return 1;
}

// Tiles past the end of a short file are tile type 0.
int read_tile_map(terrain_data* terrain, const char* folder)
{
    stream* file = open_track_file(folder, "tilemap", "rb", 1);
    if (!file)
        return 0;
    size_t tiles = tile_count(terrain);
    terrain->tile_map = (unsigned char*)xmalloc(tiles);
    // The fill must come before the read, because the number of bytes actually read is not looked
    // at.
    memset(terrain->tile_map, 0, tiles);
    stream_read(file, terrain->tile_map, (uint32_t)tiles);
    stream_close(file);
    // The tile types must already be loaded here. With 5 types the last index is 4, and a map byte
    // of 9 is lowered to 4, so lookups by tile type stay within the loaded entries. The full 256
    // types give 255, which still fits the byte.
    unsigned char last = (unsigned char)(terrain->tile_type_count - 1);
    for (size_t k = 0; k < tiles; k++) {
        if (terrain->tile_map[k] > last)
            terrain->tile_map[k] = last;
    }
    return 1;
}

// The sign is kept, so a negative size or aspect stays negative. A NaN would pass through
// unchanged, which is why make_decal rejects those first.
float clamp_magnitude(float value, float limit)
{
    return value > limit ? limit : (value < -limit ? -limit : value);
}

// A decal of size or aspect 0, or with a value that is no number, has no area to draw and
// would divide by zero later: it is left out. Positions and extents are kept within a few
// terrain widths so that the ground texture code can turn them into sample indices.
int make_decal(const terrain_data* terrain, float x, float z, float angle, float size, float aspect,
    const char* name, decal* out)
{
    if (!isfinite(x) || !isfinite(z) || !isfinite(angle) || !isfinite(size) || !isfinite(aspect) ||
        size == 0.0f || aspect == 0.0f) {
        post("Warning: Skipping decal '%.900s' with a bad position, angle, size or aspect", name);
        return 0;
    }
    float w = terrain->world_size;
    float limit = 4.0f * w;
    memset(out, 0, sizeof *out);
    // The centre may lie up to one terrain width outside on either side: with w = 100, an x of 250
    // becomes 200 and an x of -130 becomes -100.
    out->x = x < -w ? -w : (x > 2.0f * w ? 2.0f * w : x);
    out->z = z < -w ? -w : (z > 2.0f * w ? 2.0f * w : z);
    out->angle = angle;
    out->size = clamp_magnitude(size, limit);
    // The limit depends on the size already clamped above, so that size times aspect also stays
    // within 4w. With w = 100, a size of 500 becomes 400 and allows an aspect of at most 1; a size
    // of 50 allows 8. The zero test at the top keeps this division defined.
    out->aspect = clamp_magnitude(aspect, limit / fabsf(out->size));
    out->sin_angle = (float)sin(angle);
    out->cos_angle = (float)cos(angle);
    // The decal takes the interned name and not the caller's pointer, since read_decals reuses one
    // local buffer for every line.
    out->name = intern_name(name);
    return 1;
}

void init_decal_lists(terrain_data* terrain)
{
    init_growable_array(&terrain->decals, sizeof(decal));
    for (growable_array& scratch : terrain->decal_scratch)
        init_growable_array(&scratch, sizeof(int));
    for (growable_array& cell : terrain->decal_grid)
        init_growable_array(&cell, sizeof(int));
}

// Without a decals file the track has no decal list at all: nothing is drawn, placed or saved.
void read_decals(terrain_data* terrain, const char* folder)
{
    stream* file = open_track_file(folder, "decals", "rb", 0);
    if (!file)
        return;
    init_decal_lists(terrain);
    float x, z, angle, size, aspect;
    char name[1024];
    // Reading stops at the first record that does not yield all six values, and whatever follows
    // it is ignored. A record that parses but is refused by make_decal is only skipped. The width
    // 1023 leaves room for the terminator in name.
    while (stream_scanf(file, "[ %f %f ] %f %f %f %1023s ", &x, &z, &angle, &size, &aspect, name) ==
        6) {
        decal d;
        if (make_decal(terrain, x, z, angle, size, aspect, name, &d))
            array_append(&terrain->decals, &d); // a decal that finds no room is dropped
    }
    stream_close(file);
}

// Doubling turns the record's half-intensity bytes back into full ones, capped at 255: 100 is
// written as 200, and 200 as 255. The halving on load drops the lowest bit, so a 255 read from
// shading.ppm is held as 127 and written back as 254.
void write_shading_file(const terrain_data* terrain, whole_file* file, int doubled)
{
    whole_file_printf(file, "P6\n%d %d\n255\n", terrain->dim, terrain->dim);
    size_t bytes = 3 * sample_count(terrain);
    std::vector<unsigned char> row(3 * (size_t)terrain->dim);
    for (size_t first = 0; file->ok && first < bytes; first += row.size()) {
        for (size_t k = 0; k < row.size(); k++) {
            int v = terrain->shading[first + k];
            row[k] = (unsigned char)(doubled ? (2 * v > 255 ? 255 : 2 * v) : v);
        }
        whole_file_write(file, row.data(), row.size());
    }
}

// The line layout has to stay readable by the scan in read_decals, with the same six values in the
// same order. Numbers are written with six decimals, so finer digits are lost on saving.
void write_decals_file(const terrain_data* terrain, whole_file* file)
{
    const decal* decals = (const decal*)terrain->decals.items;
    for (int k = 0; file->ok && k < terrain->decals.count; k++) {
        const decal& d = decals[k];
        if (d.name)
            whole_file_printf(
                file, "[%f %f] %f %f %f %s\n", d.x, d.z, d.angle, d.size, d.aspect, d.name);
    }
}

// The format must take one unsigned long, which is what the argument is cast to.
void log_texture_memory(const char* format)
{
    if (debug_level >= 1)
        log_printf(format, (unsigned long)texture_memory);
}

} // namespace

// Returns null when the file does not open; required decides only whether that is posted, so
// callers must test the result either way. An opened stream is the caller's to close.
stream* open_track_file(const char* folder, const char* name, const char* mode, int required)
{
    std::string path = std::string(folder) + "/" + name;
    stream* file = stream_open(path.c_str(), mode);
    if (!file && required)
        post("Can't open '%.950s'", path.c_str());
    return file;
}

// Without a GL context the ground texture back end stays 0 and no texture or picture is
// loaded: heights, materials, shading, level of detail and decals are all there is.
int load_terrain(terrain_data* terrain, const char* folder, int back_end_wish)
{
    // Whatever an earlier track left in the record goes first, so a reload cannot leak it.
    free_terrain(terrain);
    int drawing = have_gl_context();
    // The height field comes first because the shading and shadow pictures are checked against dim
    // and the tile map is sized from levels. Like every later failure, this one empties the record
    // before returning 0, so no half-loaded track remains.
    if (!read_height_field(terrain, folder)) {
        free_terrain(terrain);
        return 0;
    }
    start_terrain_lod(terrain);
    if (drawing)
        choose_ground_back_end(terrain, back_end_wish);
    if (!read_shading(terrain, folder) || !read_shadows(terrain, folder)) {
        free_terrain(terrain);
        return 0;
    }
    log_texture_memory("%lu bytes texture memory used before ground tiles loaded\n");
    if (!read_tile_types(terrain, folder)) {
        free_terrain(terrain);
        return 0;
    }
    if (drawing)
        load_tile_pictures(terrain);
    log_texture_memory("%lu bytes texture memory used after ground tiles loaded\n");
    if (!read_tile_map(terrain, folder)) {
        free_terrain(terrain);
        return 0;
    }
    if (terrain->normal_maps_on) {
        size_t samples = (size_t)terrain->dim * terrain->dim;
        terrain->normal_bytes = (unsigned char*)xmalloc(3 * samples);
        // The range runs from sample 0 to dim - 1 both ways, the whole grid, to fill the three
        // bytes per sample just allocated.
        fill_normal_bytes(terrain, 0, 0, terrain->dim - 1, terrain->dim - 1);
    }
    if (terrain->back_end >= 2 && !create_lightmap_textures(terrain)) {
        free_terrain(terrain);
        return 0;
    }
    log_texture_memory("%lu bytes texture memory used after low detail ground textures\n");
    start_ground_texture_state(terrain);
    if (drawing)
        create_ground_textures(terrain);
    read_decals(terrain, folder);
    if (drawing)
        load_decal_pictures(terrain);
    // Runs after read_decals has filled the list, and also when the track has no decals file.
    index_decals(terrain);
    return 1;
}

int save_terrain(terrain_data* terrain)
{
    if (!track_folder)
        return 0;
    std::string folder = std::string("@") + track_folder;
    return write_terrain_files(terrain, folder.c_str());
}

// The order is fixed: write_terrain_file_set addresses the files by these positions, and decals
// must stay last because a track without a decal list drops it by lowering the count.
const char* const terrain_file_names[terrain_file_count] = {
    "terrain.hf", "terrain.png", "shading.ppm", "shadingx2.ppm", "tilemap", "decals"};

// Fills the caller's array, which needs room for terrain_file_count entries, and returns how many
// were begun. It commits nothing; that is left to the caller. A 0 means heights, shading or tile
// map is absent and no file was begun.
int write_terrain_file_set(terrain_data* terrain, const char* folder, whole_file* files)
{
    if (!terrain->heights || !terrain->shading || !terrain->tile_map)
        return 0;
    // A track without a decal list has no decals file to save.
    int count = terrain->decals.items ? terrain_file_count : terrain_file_count - 1;
    for (int k = 0; k < count; k++) {
        std::string path = std::string(folder) + "/" + terrain_file_names[k];
        begin_whole_file(&files[k], path.c_str());
    }
    write_height_field(terrain, &files[0], &files[1]);
    write_shading_file(terrain, &files[2], 1);
    // Both shading files are written because read_shading prefers shadingx2.ppm: if only
    // shading.ppm were saved, an older shadingx2.ppm would win at the next load. This copy holds
    // the bytes undoubled, so it reloads exactly.
    write_shading_file(terrain, &files[3], 0);
    whole_file_write(&files[4], terrain->tile_map, tile_count(terrain));
    if (count > 5)
        write_decals_file(terrain, &files[5]);
    return count;
}

int write_terrain_files(terrain_data* terrain, const char* folder)
{
    whole_file files[terrain_file_count];
    int count = write_terrain_file_set(terrain, folder, files);
    if (count == 0)
        return 0;
    // Each file that did not open is named before the commit; the loop after a failed commit
    // counts on this and stays silent for them.
    for (int k = 0; k < count; k++)
        if (files[k].target.empty())
            post("Can't open '%s'", terrain_file_names[k]);
    if (commit_whole_files(files, count))
        return 1;
    // Finds the cause of the failure from the first file in trouble. If every file opened and was
    // written, only the replacing itself can have failed, which the last message reports.
    for (int k = 0; k < count; k++) {
        if (files[k].target.empty())
            return 0; // said when it did not open
        if (!files[k].ok) {
            post("Can't write '%s'", terrain_file_names[k]);
            return 0;
        }
    }
    console_print("Can't replace the track's ground files");
    return 0;
}

// Returns a new string that the caller must free, or null when name does not end in suffix. For
// "grass.png", ".png" and "_n.png", 5 characters are kept and the result is "grass_n.png" in 12
// bytes.
char* replace_suffix(const char* name, const char* suffix, const char* replacement)
{
    size_t name_length = strlen(name);
    size_t suffix_length = strlen(suffix);
    // The lengths are compared first because the subtraction is unsigned: a suffix longer than the
    // name would wrap and point far outside it.
    if (suffix_length > name_length || strcmp(name + name_length - suffix_length, suffix) != 0)
        return nullptr;
    size_t kept = name_length - suffix_length;
    size_t replacement_length = strlen(replacement);
    char* result = (char*)xmalloc(kept + replacement_length + 1);
    memcpy(result, name, kept);
    // The extra byte copies the replacement's terminator, which ends the result.
    memcpy(result + kept, replacement, replacement_length + 1);
    return result;
}

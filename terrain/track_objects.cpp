// Making billboards and statues, finding a statue texture's companion maps, and the track's
// billboards and statues files.
#include "terrain/track_objects.h"

#include "platform/gl_caps.h"
#include "platform/log.h"
#include "platform/memory.h"
#include "resources/console.h"
#include "resources/intern.h"
#include "resources/model_cache.h"
#include "resources/shader_programs.h"
#include "resources/stream.h"
#include "resources/stream_scanf.h"
#include "resources/texture_cache.h"
#include "resources/whole_file.h"
#include "terrain/collision_shape.h"
#include "terrain/object_grid.h"
#include "terrain/terrain_data.h"
#include "terrain/track_file_text.h"
#include "terrain/track_loader.h"

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

// Creates the billboards and statues of a track, sets them on the ground and reads and writes
// their files. The readers parse one record at a time and hand it to add_billboard or add_statue,
// which load the assets, work out the height from the terrain and append to the shared lists. The
// writers go from the first_track marks to the end of those lists and store offsets and names, not
// the derived heights. The terrain and the lists must exist before anything is added.
growable_array billboard_list;
// Holds two ints for each entry of billboard_list, so 3 billboards go with 6 ints.
growable_array billboard_sort_scratch;
growable_array track_object_list;
// Set by load_track just before the billboards and statues files are read; lower indices belong to
// objects that the statues file must not receive.
int first_track_object;
int first_track_billboard;

namespace {

// Headings from here up are no angles but give a facing distance. Pi is about 3.14, so a heading
// within -pi..pi stays below the limit.
constexpr float facing_heading = 3.25f;

// The readers reuse their name buffers for the next record, so the records hold what intern_name
// returns instead of the caller's pointer.
const char* keep_name(const char* name) { return name ? intern_name(name) : nullptr; }

bool ends_with(const char* name, const char* suffix)
{
    size_t n = strlen(name), s = strlen(suffix);
    return n >= s && strcmp(name + n - s, suffix) == 0;
}

// "#rrggbb#" in front of a texture name gives the billboard's colour.
const char* take_colour_prefix(const char* name, unsigned char colour[4])
{
    // "#ff8000#sign.png" sets 255, 128, 0 and returns "sign.png". Without both marks and six hex
    // digits between them the name is returned whole and the colour is untouched. The fourth
    // colour byte is never changed.
    if (strlen(name) <= 7 || name[0] != '#' || name[7] != '#')
        return name;
    for (int i = 1; i < 7; i++)
        if (!isxdigit((unsigned char)name[i]))
            return name;
    unsigned int v = 0;
    sscanf(name, "#%x#", &v);
    colour[0] = (v >> 16) & 255;
    colour[1] = (v >> 8) & 255;
    colour[2] = v & 255;
    return name + 8;
}

// A statue texture's normal or specular map: beside the texture, then beside the model.
unsigned int find_companion_map(const char* texture_name, const char* model_name, const char* word)
{
    static const char* const repeat_endings[] = {"-repeat.png", "-repeat.ppm", "-repeat.seq"};
    bool repeat = false;
    for (const char* ending : repeat_endings)
        repeat = repeat || ends_with(texture_name, ending);
    // Cuts where the word goes in. "wall.png" is cut at the dot and tries "wall_norm.seq" first;
    // "wall-repeat.png" is cut at the dash and tries "wall_norm-repeat.seq", so the map keeps the
    // repeat ending.
    const char* cut = strrchr(texture_name, repeat ? '-' : '.');
    if (!cut)
        return 0;
    static const char* const kinds[] = {".seq", ".png", ".ppm"};
    char replacement[64];
    for (const char* kind : kinds) {
        snprintf(replacement, sizeof(replacement), "%s%s%s", word, repeat ? "-repeat" : "", kind);
        unsigned int map = find_with_suffix(texture_name, cut, replacement);
        if (map)
            return map;
    }
    // The fallback takes the model's stem and leaves out "-repeat" even when the texture has it.
    const char* dot = strrchr(model_name, '.');
    if (!dot)
        return 0;
    for (const char* kind : kinds) {
        snprintf(replacement, sizeof(replacement), "%s%s", word, kind);
        unsigned int map = find_with_suffix(model_name, dot, replacement);
        if (map)
            return map;
    }
    return 0;
}

} // namespace

// Swaps the ending of name for replacement and loads the result, giving 0 when name does not end
// in suffix. The suffix may point into name itself, as it does in find_companion_map.
unsigned int find_with_suffix(const char* name, const char* suffix, const char* replacement)
{
    if (!ends_with(name, suffix))
        return 0;
    size_t stem = strlen(name) - strlen(suffix);
    size_t length = stem + strlen(replacement);
    char* file = static_cast<char*>(xmalloc(length + 1));
    memcpy(file, name, stem);
    strcpy(file + stem, replacement);
    unsigned int texture = load_texture(file);
    free(file);
    return texture;
}

namespace {

// An online race reloads a track whose objects changed since it was loaded.
void mark_objects_changed()
{
    if (active_terrain)
        active_terrain->modified = 1;
}

} // namespace

int add_billboard(
    float x, float y_offset, float z, float width, float height, const char* texture_name)
{
    billboard b = {};
    // White is the default that a colour prefix overrides; the writer leaves out the prefix for
    // white.
    memset(b.colour, 255, sizeof(b.colour));
    const char* name = texture_name ? take_colour_prefix(texture_name, b.colour) : nullptr;
    // A name that was nothing but a colour prefix leaves an empty string, which counts as no
    // texture.
    if (name && !*name)
        name = nullptr;
    b.texture = name ? load_texture(name) : 0;
    b.texture_name = keep_name(name);
    b.x = x;
    b.z = z;
    b.y_offset = y_offset;
    // The offset is kept beside the derived height: ground at 100 and an offset of 3 give 103, and
    // a save writes the 3.
    b.y = terrain_height_at(active_terrain, x, z) + y_offset;
    b.width = width;
    b.height = height;
    mark_objects_changed();
    int scratch[2] = {0, 0};
    if (!array_append(&billboard_sort_scratch, &scratch[0]))
        return billboard_list.count - 1;
    if (!array_append(&billboard_sort_scratch, &scratch[1]) || !array_append(&billboard_list, &b)) {
        // Two scratch ints per billboard, whatever failed.
        billboard_sort_scratch.count = 2 * billboard_list.count;
        return billboard_list.count - 1;
    }
    return billboard_list.count - 1;
}

int add_statue(float x, float y_offset, float z, float heading, const char* model_name,
    const char* texture_name, const char* shape_name)
{
    track_object object = {};
    // A heading of 5 gives a facing distance of 32, the limit 3.25 about 9.5. Zero means that the
    // object keeps its heading.
    object.facing_distance = heading >= facing_heading ? std::exp2(heading) : 0;
    object.model = model_name ? load_model(model_name) : nullptr;
    // A texture is loaded just for an object that has a model, but the names are kept below in
    // either case, so a save writes them back even when loading failed.
    if (object.model && texture_name) {
        object.texture = load_texture(texture_name);
        if (shaders_on) {
            object.normal_map = find_companion_map(texture_name, model_name, "_norm");
            object.specular_map = find_companion_map(texture_name, model_name, "_spec");
        }
    }
    if (shape_name) {
        // The shape belongs to the object: release_track_lists frees it with the track, or this
        // method does when the append fails. A missing shape file gives a warning and the object
        // is still added.
        object.shape = load_collision_shape(shape_name);
        if (!object.shape) {
            char message[1000];
            snprintf(message, sizeof(message), "Warning: missing shape file %.900s", shape_name);
            console_print(message);
        }
    }
    object.model_name = keep_name(model_name);
    object.texture_name = keep_name(texture_name);
    object.shape_name = keep_name(shape_name);
    object.x = x;
    object.z = z;
    object.y_offset = y_offset;
    object.heading = heading;
    // Needs x, z, y_offset and heading filled in, and must run before the append copies the record
    // into the list.
    drop_to_ground(&object);
    if (!array_append(&track_object_list, &object))
        free(object.shape);
    return track_object_list.count - 1;
}

// Derives height and orientation afresh from the stored offset and heading, so it can be called
// again after the object or the ground has moved. It overwrites an orientation left by
// turn_toward_eye and marks the track as modified.
void drop_to_ground(track_object* object)
{
    mark_objects_changed();
    object->y = terrain_height_at(active_terrain, object->x, object->z) + object->y_offset;
    ground_orientation_at(object->orientation, object->x, object->z, object->heading);
}

void read_billboards(const char* file_name)
{
    stream* in = stream_open(file_name, "rb");
    if (!in)
        return;
    float v[5];
    static char name[1024];
    // The loop ends at the first record that does not give all six fields, and what follows it is
    // not read. The width 1023 leaves room for the closing zero in name.
    while (stream_scanf(
               in, "[ %f %f %f ] %f %f %1023s ", &v[0], &v[1], &v[2], &v[3], &v[4], name) == 6) {
        if (!all_finite(v, 5)) {
            log_printf("Skipping a billboard with bad numbers in '%.900s'\n", file_name);
            continue;
        }
        add_billboard(v[0], v[1], v[2], v[3], v[4], name);
    }
    stream_close(in);
}

void read_statues(const char* file_name)
{
    stream* in = stream_open(file_name, "rb");
    if (!in)
        return;
    float v[4];
    static char names[3][1024];
    while (stream_scanf(in, "[ %f %f %f ] %f %1023s %1023s %1023s ", &v[0], &v[1], &v[2], &v[3],
               names[0], names[1], names[2]) == 7) {
        // The record has been consumed by now, so skipping it lets the loop go on with the next
        // one.
        if (!all_finite(v, 4)) {
            log_printf("Skipping a statue with bad numbers in '%.900s'\n", file_name);
            continue;
        }
        add_statue(v[0], v[1], v[2], v[3], null_is_none(names[0]), null_is_none(names[1]),
            null_is_none(names[2]));
    }
    stream_close(in);
}

// Fills the file without committing it, so a save can commit several files together. Billboards
// without a texture name are left out, since the reader needs a sixth field.
int write_billboards_file(whole_file* file, const char* file_name)
{
    whole_file& writer = *file;
    if (!begin_whole_file(&writer, file_name))
        return 0;
    for (int i = first_track_billboard; i < billboard_list.count; i++) {
        const billboard* b = get_billboard(i);
        if (!b->texture_name)
            continue;
        whole_file_printf(
            &writer, "[%f %f %f] %f %f ", b->x, b->y_offset, b->z, b->width, b->height);
        // The colour goes back in the form take_colour_prefix reads: 255, 128, 0 becomes
        // "#ff8000#" in front of the name.
        if (b->colour[0] == 255 && b->colour[1] == 255 && b->colour[2] == 255)
            whole_file_printf(&writer, "%s\n", b->texture_name);
        else
            whole_file_printf(&writer, "#%02x%02x%02x#%s\n", b->colour[0], b->colour[1],
                b->colour[2], b->texture_name);
    }
    return 1;
}

int write_statues_file(whole_file* file, const char* file_name)
{
    whole_file& writer = *file;
    if (!begin_whole_file(&writer, file_name))
        return 0;
    for (int i = first_track_object; i < track_object_list.count; i++) {
        const track_object* o = get_track_object(i);
        // A missing name is written as "null", which keeps the record at the seven fields that
        // read_statues asks for.
        whole_file_printf(&writer, "[%f %f %f] %f %s %s %s\n", o->x, o->y_offset, o->z, o->heading,
            name_or_null(o->model_name), name_or_null(o->texture_name),
            name_or_null(o->shape_name));
    }
    return 1;
}

int write_billboards(const char* file_name)
{
    whole_file file;
    // The commit is reached only when the file could be begun.
    return write_billboards_file(&file, file_name) && commit_whole_file(&file);
}

int write_statues(const char* file_name)
{
    whole_file file;
    return write_statues_file(&file, file_name) && commit_whole_file(&file);
}

int save_billboards()
{
    // The path comes from track_folder, so this saves into the folder of the current track.
    if (write_billboards(track_file_name("billboards").c_str()))
        return 1;
    console_print("Can't open 'billboards'\n");
    return 0;
}

int save_statues()
{
    if (write_statues(track_file_name("statues").c_str()))
        return 1;
    console_print("Can't open 'statues'\n");
    return 0;
}

// Loading a rider's part models, textures, maps, number plate and collision shapes, with the
// fallbacks to the bike row's defaults.
#include "bike/part_assets.h"

#include "bike/bike_info.h"
#include "bike/rider_state.h"
#include "platform/gl_caps.h"
#include "platform/log.h"
#include "platform/memory.h"
#include "resources/gl_texture.h"
#include "resources/model_cache.h"
#include "resources/shader_programs.h"
#include "resources/stream.h"
#include "resources/texture_cache.h"
#include "resources/texture_variants.h"
#include "resources/tinted_texture.h"
#include "terrain/collision_shape.h"
#include "terrain/terrain_files.h"

#include <GL/gl.h>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// One texture and the models it chooses.
struct part_group {
    // Null when no name was given or the name was refused; fall_back then puts the default here.
    const char* name; // the texture name in use
    unsigned int* texture;
    unsigned int* normal_map;
    unsigned int* specular_map;
    const char* default_name;
};

struct part_model {
    // Points at the rider's own field, so loading a group again overwrites the earlier result.
    mesh** handle;
    const char* name;
    int warn;
    int decides; // missing, it sends its group back to the default texture
};

void load_shapes(rider_state* rider, const bike_info* row)
{
    // The two arrays pair up by index and must keep the same order. A part without a shape name
    // keeps whatever pointer the rider already holds.
    collision_shape** shapes[] = {&rider->frame_shape, &rider->fork_upper_shape,
        &rider->fork_lower_shape, &rider->swingarm_shape, &rider->rider_shape,
        &rider->front_wheel_shape, &rider->rear_wheel_shape};
    const char* names[] = {row->frame_shape, row->fork_upper_shape, row->fork_lower_shape,
        row->swingarm_shape, row->rider_shape, row->front_wheel_shape, row->rear_wheel_shape};
    for (int i = 0; i < 7; i++)
        if (names[i])
            *shapes[i] = load_collision_shape(names[i]);
}

// Without a GL context every texture is 0, so there a texture counts as missing only when its
// file does not open.
bool texture_missing(const char* name, unsigned int texture)
{
    if (texture)
        return false;
    if (!name)
        return true;
    // With a context, a texture of 0 can only mean that loading failed, so the file need not be
    // tried.
    if (have_gl_context())
        return true;
    stream* in = stream_open(name, "rb");
    stream_close(in);
    return in == nullptr;
}

void load_group_models(const part_group& group, const part_model* models, int count)
{
    for (int i = 0; i < count; i++)
        *models[i].handle = load_part_model(models[i].name, group.name, models[i].warn);
}

void load_group_texture(part_group* group)
{
    *group->texture = group->name ? load_texture(group->name) : 0;
}

// With its texture or a deciding model missing, the group takes the row's default texture and
// loads its models again with it.
void fall_back(part_group* group, const part_model* models, int count)
{
    // A null name counts as missing too, so a part with no accepted texture reaches its default by
    // this path. Textures and models of the group must both have been loaded before this check.
    bool missing = texture_missing(group->name, *group->texture);
    for (int i = 0; i < count; i++)
        missing = missing || (models[i].decides && !*models[i].handle);
    if (!missing)
        return;
    // Changing the name in the group matters beyond this call: the models are picked by it, and
    // the maps and the rider's recorded file names read it afterwards. There is no second check,
    // so a default that fails to load stays missing.
    group->name = group->default_name;
    load_group_texture(group);
    load_group_models(*group, models, count);
}

void load_group_maps(const part_group& group)
{
    const char* used = group.name;
    if (!used)
        return;
    // The second choice is the default texture's name carrying the used texture's variant word.
    // With default bike.png and used bike-red-01.png this gives bike-red.foo. The suffix only
    // supplies a dot, since load_companion_map replaces everything from there, giving names such
    // as bike-red_norm.png.
    char* variant =
        group.default_name ? make_variant_file_name(group.default_name, used, ".foo") : nullptr;
    const char* second = variant ? variant : group.default_name;
    *group.normal_map = load_normal_map(used, second);
    *group.specular_map = load_specular_map(used, second);
    free(variant);
}

// "[key%f,%f,%f" in the bike texture's text sets a plate colour.
void read_plate_colour(const char* text, const char* key, unsigned char colour[3])
{
    const char* at = text ? strstr(text, key) : nullptr;
    float v[3];
    // All three numbers must parse, otherwise the caller's colour stays untouched. The text
    // "[numberbackground:1,0.5,0" gives 255, 127, 0.
    if (!at || sscanf(at + strlen(key), "%f,%f,%f", &v[0], &v[1], &v[2]) != 3)
        return;
    for (int i = 0; i < 3; i++) {
        float c = v[i] > 0 ? v[i] : 0; // also drops not-a-number
        if (c > 1)
            c = 1;
        colour[i] = (unsigned char)(c * 255);
    }
}

void make_number_plate(rider_state* rider, const char* number)
{
    // At most rider_number_size - 1 characters are copied, without a terminating zero, so the rest
    // of the field must already be zero.
    if (number)
        memcpy(rider->number, number, strnlen(number, rider_number_size - 1));
    unsigned char background[3] = {255, 255, 255}, digits[3] = {0, 0, 0};
    // The colours come from the bike texture finally in use, so this has to run after the
    // fallbacks. Without such text the plate is black on white.
    const char* text = rider->bike_texture ? get_texture_text(rider->bike_texture) : nullptr;
    read_plate_colour(text, "[numberbackground:", background);
    read_plate_colour(text, "[numberforeground:", digits);
    rider->number_plate_texture = create_tinted_texture(
        rider->number, number_plate_size, number_plate_size, background, digits);
}

unsigned int load_companion_map(const char* a, const char* b, const char* word)
{
    if (!shaders_on)
        return 0;
    static const char* const kinds[] = {".seq", ".png", ".ppm"};
    const char* names[2] = {a, b};
    // All three file kinds are tried for the first name before the second name is looked at. For
    // bike-red-01.png and "_norm" the order is bike-red-01_norm.seq, then .png, then .ppm. A null
    // name or one without a dot is skipped.
    for (const char* name : names) {
        const char* dot = name ? strrchr(name, '.') : nullptr;
        if (!dot)
            continue;
        for (const char* kind : kinds) {
            // Holds a word of up to 11 characters with its four-character extension and the
            // terminator; snprintf would cut a longer one.
            char replacement[16];
            snprintf(replacement, sizeof(replacement), "%s%s", word, kind);
            char* file = replace_suffix(name, dot, replacement);
            if (!file)
                fail_out_of_memory();
            unsigned int map = load_texture(file);
            free(file);
            if (map)
                return map;
        }
    }
    return 0;
}

// The name itself when the game data lists it as a texture variant, else null (the default).
const char* accepted_texture_name(
    const char* name, const char* default_name, const growable_array& variants)
{
    if (!name)
        return nullptr;
    // The default is accepted without being in the list. The returned pointer is the row's or the
    // list's, not the caller's, so the name argument need not outlive the call.
    if (default_name && strcmp(name, default_name) == 0)
        return default_name;
    const char* const* files = static_cast<const char* const*>(variants.items);
    // The search starts at entry 1, so entry 0 is not matched.
    for (int i = 1; i < variants.count; i++)
        if (strcmp(files[i], name) == 0)
            return files[i];
    log_printf("Warning: texture '%.900s' is not in the game data, using the default\n", name);
    return nullptr;
}

} // namespace

// Puts the texture's variant word, from its first dash up to its second, between the file's stem
// and the suffix: models/frame.qm with tex/bike-red-01.png and ".qm" gives models/frame-red.qm.
// Returns null if the texture name has fewer than two dashes or the file has no extension. The
// caller frees the result.
char* make_variant_file_name(const char* file_name, const char* texture_name, const char* suffix)
{
    const char* dot = strrchr(file_name, '.');
    // A dot followed by a slash belongs to a folder name, not to an extension.
    if (!dot || strchr(dot, '/'))
        return nullptr;
    const char* slash = strrchr(texture_name, '/');
    // Dashes are looked for only after the last slash, so those in folder names do not count.
    const char* base = slash ? slash + 1 : texture_name;
    const char* first = strchr(base, '-');
    const char* second = first ? strchr(first + 1, '-') : nullptr;
    if (!second)
        return nullptr;
    size_t stem = dot - file_name, word = second - first;
    char* name = static_cast<char*>(xmalloc(stem + word + strlen(suffix) + 1));
    memcpy(name, file_name, stem);
    memcpy(name + stem, first, word);
    strcpy(name + stem + word, suffix);
    return name;
}

// Without a variant word this loads the plain model. With one it tries the variant's own path and
// then the texture's folder, but not the plain model: it returns null, and fall_back decides
// whether the group returns to its default.
mesh* load_part_model(const char* model_name, const char* texture_name, int warn)
{
    char* variant =
        texture_name ? make_variant_file_name(model_name, texture_name, ".qm") : nullptr;
    if (!variant) {
        mesh* model = load_model(model_name);
        if (!model && warn)
            log_printf("Warning: Can't load %.900s\n", model_name);
        return model;
    }
    mesh* model = load_model(variant);
    const char* folder_end = strrchr(texture_name, '/');
    if (!model && folder_end) {
        const char* slash = strrchr(variant, '/');
        // Keeps only the file part, dropping a leading '@' when there is no folder. Model
        // @frame.qm with texture mods/a/bike-red-01.png is tried as @frame-red.qm and then as
        // mods/a/frame-red.qm.
        const char* file_part = slash ? slash + 1 : variant + (variant[0] == '@');
        // The length includes the slash, so the file part can follow directly.
        size_t folder = folder_end + 1 - texture_name;
        char* beside = static_cast<char*>(xmalloc(folder + strlen(file_part) + 1));
        memcpy(beside, texture_name, folder);
        strcpy(beside + folder, file_part);
        model = load_model(beside);
        if (!model && warn)
            log_printf("Warning: Can't load %.450s or %.450s\n", variant, beside);
        free(beside);
    } else if (!model && warn) {
        log_printf("Warning: Can't load %.900s\n", variant);
    }
    free(variant);
    return model;
}

unsigned int load_normal_map(const char* a, const char* b)
{
    return load_companion_map(a, b, "_norm");
}

unsigned int load_specular_map(const char* a, const char* b)
{
    return load_companion_map(a, b, "_spec");
}

// The order matters: textures and models are loaded for the four groups, then each group may fall
// back on its own, and only then are the names recorded, the plate made and the maps loaded,
// because these use the final choice.
void load_part_assets(rider_state* rider, const bike_info* row, const char* number,
    const char* rider_texture, const char* helmet_texture, const char* bike_texture,
    const char* wheel_texture)
{
    load_shapes(rider, row);

    growable_array variants = {}, labels = {};
    list_texture_variants(&variants, &labels, "");
    part_group bike = {accepted_texture_name(bike_texture, row->bike_texture, variants),
        &rider->bike_texture, &rider->bike_normal_map, &rider->bike_specular_map,
        row->bike_texture};
    part_group wheel = {accepted_texture_name(wheel_texture, row->wheel_texture, variants),
        &rider->wheel_texture, &rider->wheel_normal_map, &rider->wheel_specular_map,
        row->wheel_texture};
    part_group body = {accepted_texture_name(rider_texture, row->rider_texture, variants),
        &rider->rider_texture, &rider->rider_normal_map, &rider->rider_specular_map,
        row->rider_texture};
    part_group helmet = {accepted_texture_name(helmet_texture, row->helmet_texture, variants),
        &rider->helmet_texture, &rider->helmet_normal_map, &rider->helmet_specular_map,
        row->helmet_texture};
    // Only the arrays are freed. The strings they pointed to stay in use as group names and later
    // in the rider's texture file fields, so they must live on.
    free(variants.items);
    free(labels.items);
    part_group* groups[] = {&bike, &wheel, &body, &helmet};
    for (part_group* group : groups)
        load_group_texture(group);

    // Of the bike models only the frame decides: a missing side plate or fork is logged, but the
    // chosen texture stays.
    const part_model bike_models[] = {{&rider->frame_model, row->frame_model, 1, 1},
        {&rider->side_plates_model, row->side_plates_model, 1, 0},
        {&rider->fork_upper_model, row->fork_upper_model, 1, 0},
        {&rider->front_plate_model, row->front_plate_model, 1, 0},
        {&rider->fork_lower_model, row->fork_lower_model, 1, 0},
        {&rider->swingarm_model, row->swingarm_model, 1, 0}};
    const part_model wheel_models[] = {{&rider->front_wheel_model, row->front_wheel_model, 1, 1},
        {&rider->rear_wheel_model, row->rear_wheel_model, 1, 1}};
    // The rider plate and the first-person body are optional, so their absence is neither logged
    // nor a cause to fall back.
    const part_model body_models[] = {{&rider->rider_plate_model, row->rider_plate_model, 0, 0},
        {&rider->body_model, row->rider_body_model, 1, 1},
        {&rider->first_person_body_model, row->rider_body_fp_model, 0, 0}};
    const part_model helmet_models[] = {{&rider->head_model, row->rider_head_model, 1, 1}};
    const part_model* models[] = {bike_models, wheel_models, body_models, helmet_models};
    // These counts must equal the lengths of the four arrays above, in the same order as groups
    // and models.
    const int counts[] = {6, 2, 3, 1};
    for (int i = 0; i < 4; i++)
        load_group_models(*groups[i], models[i], counts[i]);
    for (int i = 0; i < 4; i++)
        fall_back(groups[i], models[i], counts[i]);

    rider->bike_texture_file = bike.name;
    rider->wheel_texture_file = wheel.name;
    rider->rider_texture_file = body.name;
    rider->helmet_texture_file = helmet.name;
    make_number_plate(rider, number);
    for (const part_group* group : groups)
        load_group_maps(*group);
}

// Releases the plate texture and the collision shapes; the models and the other textures are left
// alone.
void free_part_assets(rider_state* rider)
{
    if (rider->number_plate_texture) {
        glDeleteTextures(1, &rider->number_plate_texture);
        // Keeps the texture memory total right. Clearing the handle afterwards makes the next call
        // skip this block.
        texture_memory -= number_plate_bytes;
        rider->number_plate_texture = 0;
    }
    // Each pointer must be null or a loaded shape, as free accepts null; a shape is released as a
    // single block.
    collision_shape* shapes[] = {rider->frame_shape, rider->fork_upper_shape,
        rider->fork_lower_shape, rider->swingarm_shape, rider->rider_shape,
        rider->front_wheel_shape, rider->rear_wheel_shape};
    for (collision_shape* shape : shapes)
        free(shape);
}

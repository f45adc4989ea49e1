// The POV-Ray scene export.
#include "editor/pov_export.h"

#include "platform/log.h"
#include "resources/console.h"
#include "resources/mesh.h"
#include "resources/mesh_pov.h"
#include "resources/texture_cache.h"
#include "resources/whole_file.h"
#include "terrain/height_field.h"
#include "terrain/terrain_data.h"
#include "terrain/track_loader.h"
#include "terrain/track_objects.h"

#include <cctype>
#include <cstring>
#include <utility>
#include <vector>

namespace {

// One identifier per distinct file name, none taken by another name. Starting with '_', none is
// a reserved word of the ray tracer or one of the scene's own declarations.
struct scene_names {
    std::vector<std::pair<std::string, std::string>> given; // file name, identifier

    bool taken(const std::string& id) const
    {
        for (const auto& [name, used] : given)
            if (used == id)
                return true;
        return false;
    }

    // The reference points into given, whose storage may move when the next name is added, so use
    // it at once and don't keep it.
    const std::string& identifier(const char* name)
    {
        for (const auto& entry : given)
            if (entry.first == name)
                return entry.second;
        std::string base = pov_identifier(name);
        std::string id = base;
        // Names that differ only in folder or extension share a base: a/tree.png gets _tree and
        // b/tree.png then gets _tree_2. Each candidate is checked again, as a file called
        // tree_2.png may already hold that one.
        for (int n = 2; taken(id); n++)
            id = base + "_" + std::to_string(n);
        given.emplace_back(name, id);
        return given.back().second;
    }
};

// A name that would end the scene's string early or hide a directive in it is left out.
bool quotable(const char* name)
{
    for (const char* c = name; *c; c++)
        if (*c == '"' || *c == '\\' || (unsigned char)*c < 0x20 || *c == 0x7f)
            return false;
    return true;
}

bool ends_with(const char* name, const char* suffix)
{
    size_t n = strlen(name), s = strlen(suffix);
    return n >= s && strcmp(name + n - s, suffix) == 0;
}

const char* statue_texture_name(const track_object* o)
{
    // A name stored on the statue wins over that of its loaded texture; with neither the result is
    // null and the statue is written without a texture.
    if (o->texture_name)
        return o->texture_name;
    return o->texture ? get_texture_name(o->texture) : nullptr;
}

const char* billboard_texture_name(const billboard* b)
{
    if (b->texture_name)
        return b->texture_name;
    return b->texture ? get_texture_name(b->texture) : nullptr;
}

void write_model(whole_file* out, const mesh* model)
{
    if (!model->next_piece) {
        write_mesh_pov(model, out->out);
        return;
    }
    // A model of several pieces is wrapped in a union so that the #declare before it still gets a
    // single object.
    whole_file_printf(out, "union {\n");
    for (const mesh* piece = model; piece; piece = piece->next_piece)
        write_mesh_pov(piece, out->out);
    whole_file_printf(out, "}\n");
}

void write_statues(whole_file* out, scene_names* names)
{
    int count = track_object_list.count;
    if (count == 0)
        return;
    std::vector<bool> declared(count);
    for (int j = 0; j < count; j++) {
        const track_object* o = get_track_object(j);
        const char* name = o->model ? get_mesh_name(o->model) : nullptr;
        if (declared[j] || !name)
            continue;
        // Marks later statues with the same model name, so each name is declared once: for models
        // A, B, A the first pass marks the third statue and only two declarations are written.
        for (int k = j + 1; k < count; k++) {
            const track_object* later = get_track_object(k);
            if (later->model && get_mesh_name(later->model) &&
                strcmp(get_mesh_name(later->model), name) == 0)
                declared[k] = true;
        }
        whole_file_printf(out, "#declare %s = ", names->identifier(name).c_str());
        write_model(out, o->model);
    }
    whole_file_printf(out, "#declare statues = union {\n");
    for (int j = 0; j < count; j++) {
        const track_object* o = get_track_object(j);
        // The same test as in the declaring pass, so an object never refers to an identifier that
        // wasn't declared.
        if (!o->model || !get_mesh_name(o->model))
            continue;
        whole_file_printf(
            out, "\tobject {\n\t\t%s\n", names->identifier(get_mesh_name(o->model)).c_str());
        const char* texture = statue_texture_name(o);
        if (texture && !quotable(texture)) {
            log_printf("track.pov: leaving out the texture name of statue %d\n", j);
        } else if (texture) {
            size_t n = strlen(texture);
            // The type goes by the ending alone, and a name that is nothing but ".ppm" counts as
            // png.
            const char* type = n > 4 && ends_with(texture, ".ppm") ? "ppm" : "png";
            whole_file_printf(out,
                "\t\ttexture { uv_mapping pigment { image_map { %s \"%s\"} } scale <1,-1,1> }\n",
                type, texture[0] == '@' ? texture + 1 : texture);
        }
        const float* r = o->orientation;
        // POV-Ray multiplies a row vector by the matrix, so the orientation is written transposed:
        // r[0], r[3], r[6] come first, not r[0], r[1], r[2].
        whole_file_printf(out, "\t\tmatrix <%f,%f,%f,%f,%f,%f,%f,%f,%f,0,0,0>\n", r[0], r[3], r[6],
            r[1], r[4], r[7], r[2], r[5], r[8]);
        // Must follow the matrix: transforms apply in order, and the statue has to turn about its
        // own origin before it is moved.
        whole_file_printf(out, "\t\ttranslate <%f,%f,%f>\n\t}\n", o->x, o->y, o->z);
    }
    whole_file_printf(out, "}\n");
}

void write_billboards(whole_file* out, scene_names* names)
{
    whole_file_printf(out, "#declare billboards = union {\n");
    for (int i = 0; i < billboard_list.count; i++) {
        const billboard* b = get_billboard(i);
        const char* texture = billboard_texture_name(b);
        if (!texture)
            continue;
        // Written as a macro call under the texture's identifier. Going through the same
        // scene_names as the models keeps a texture tree.png apart from a model file whose name
        // also shortens to tree.
        whole_file_printf(out, "object {\n\t%s()\n\ttranslate <%f,%f,%f>\n}\n",
            names->identifier(texture).c_str(), b->x, b->y, b->z);
    }
    whole_file_printf(out, "}\n");
}

void write_ground(whole_file* out, whole_file* picture, const terrain_data* t)
{
    float low, high;
    find_height_range(t, &low, &high);
    write_height_png(t, low, high, picture);
    whole_file_printf(out, "#declare ground = height_field {\n\tpng \"%s\"\n", pov_ground_file);
    // A height field fills the unit cube. Scaling z by -1 and moving it by 1 turns z into 1 - z,
    // still within 0..1, before the world scale: with a world size of 1000, 0.25 ends up at 750.
    whole_file_printf(out, "\tscale <1, 1, -1>\n\ttranslate <0, 0, 1>\n\tscale <%f,%f,%f>\n",
        t->world_size, high - low, t->world_size);
    // Puts back the offset that the 0..1 range loses: with low 12 and high 40, the top is 1 * 28 +
    // 12 = 40.
    whole_file_printf(out, "\ttranslate <0,%f,0>\n}\n", low);
}

} // namespace

std::string pov_identifier(const char* name)
{
    // The leading '@', the folders and the last extension are dropped: @tracks/big-tree.png
    // becomes _big_tree, and a.b.png becomes _a_b.
    if (name[0] == '@')
        name++;
    const char* slash = strrchr(name, '/');
    const char* part = slash ? slash + 1 : name;
    const char* end = strrchr(part, '.');
    size_t length = end ? (size_t)(end - part) : strlen(part);
    std::string id = "_";
    for (size_t k = 0; k < length; k++) {
        unsigned char c = (unsigned char)part[k];
        // The 0x80 test comes first so that the locale can't let a non-ASCII letter into the
        // identifier.
        id += c < 0x80 && isalnum(c) ? (char)c : '_';
    }
    return id;
}

int export_track_pov()
{
    const terrain_data* t = active_terrain;
    if (!track_folder || !t || !t->heights)
        return 0;
    whole_file files[2];
    std::string scene = track_file_name("track.pov"), ground = track_file_name(pov_ground_file);
    begin_whole_file(&files[0], scene.c_str());
    begin_whole_file(&files[1], ground.c_str());
    // One set of names serves statues and billboards alike, and the suffixes depend on the order
    // in which names are first asked for.
    scene_names names;
    if (files[0].ok && files[1].ok) {
        write_statues(&files[0], &names);
        write_billboards(&files[0], &names);
        write_ground(&files[0], &files[1], t);
    }
    // The scene refers to the ground picture, so both files are committed together. This is also
    // reached when a file couldn't be begun, with nothing written, so that the failure is reported
    // here.
    if (!commit_whole_files(files, 2)) {
        // Which file stopped it, where and why, on a line of its own.
        console_print("Can't write the POV-Ray scene");
        if (const whole_file* stopper = stopping_file(files, 2))
            console_print_wrapped(describe_failure(*stopper).c_str());
        return 0;
    }
    return 1;
}

// The track load in its fixed order (later steps read what earlier ones built) and the release
// of the track.
#include "terrain/track_loader.h"

#include "platform/display.h"
#include "platform/log.h"
#include "resources/gl_texture.h"
#include "resources/hook_defaults.h"
#include "resources/ripemd160.h"
#include "resources/start_settings.h"
#include "resources/stream.h"
#include "resources/texture_cache.h"
#include "resources/track_lighting.h"
#include "terrain/collision_shape.h"
#include "terrain/flaggers.h"
#include "terrain/object_grid.h"
#include "terrain/particles.h"
#include "terrain/terrain_data.h"
#include "terrain/terrain_files.h"
#include "terrain/terrain_settings.h"
#include "terrain/timing_gates.h"
#include "terrain/track_cameras.h"
#include "terrain/track_objects.h"

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

// Builds a whole track from the folder in track_folder and tears it down again. load_track starts
// empty lists, loads the terrain, then adds the gates, flaggers, billboards and statues that stand
// on it, and feeds chosen files to one running digest on the way. The path of each file comes from
// track_folder, so that must be set before the call. A terrain that fails to load ends the load
// early and clears the folder and display name.
track_list_state track_list = {nullptr, nullptr, 0};
const char* track_folder = nullptr;
const char* track_display_name = nullptr;
unsigned char track_hash[track_hash_size];
unsigned int map_texture = 0;

namespace {

// The hooks' defaults: nothing is shown, no editor.
void show_nothing(const char*) { note_default_hook("show_loading_step"); }
void set_up_no_editor(zepl_display*, terrain_data*) { note_default_hook("set_up_track_editor"); }
void free_no_editor() { note_default_hook("free_track_editor"); }

} // namespace

void (*show_loading_step)(const char* step) = show_nothing;
void (*set_up_track_editor)(zepl_display* display, terrain_data* terrain) = set_up_no_editor;
void (*free_track_editor)() = free_no_editor;

namespace {

constexpr int hash_piece_size = 1024;
// The ground texture back end of each Terrain Rendering Method.
constexpr int back_end_of_method[5] = {1, 2, 3, 2, 3};

// Feeds the whole content of the file, as the stream layer delivers it; a file that does not
// open adds nothing.
void hash_file(ripemd160_state* digest, const char* name)
{
    stream* in = stream_open(name, "rb");
    if (!in)
        return;
    unsigned char piece[hash_piece_size];
    int count;
    while ((count = stream_read(in, piece, sizeof(piece))) > 0)
        ripemd160_update(digest, piece, count);
    stream_close(in);
}

const char* find_display_name(const char* folder)
{
    for (int i = 0; i < track_list.count; i++)
        if (strcmp(track_list.folders[i], folder) == 0)
            return track_list.display_names[i];
    return folder;
}

// Frees the array alone, not what its entries own; collision shapes have to be freed before their
// object list is.
void start_list(growable_array* list, int element_size)
{
    free(list->items);
    init_growable_array(list, element_size);
}

void release_list(growable_array* list)
{
    free(list->items);
    list->items = nullptr;
    list->capacity = list->count = 0;
}

void log_texture_memory(const char* after)
{
    if (debug_level >= 1)
        log_printf("%lu bytes texture memory used after %s creation\n",
            (unsigned long)texture_memory, after);
}

// One untextured billboard per pool particle, which keeps its index. They are added before
// first_track_billboard is taken, so write_billboards_file does not write them.
void add_particle_billboards()
{
    for (particle& p : particle_pool)
        p.billboard_index = add_billboard(0, 0, 0, 1, 1, nullptr);
}

// Everything but the terrain.
void release_track_lists()
{
    free_timing_gates();
    // The start positions hold their start gates' objects, the stands their billboards.
    start_position_count = 0;
    reset_flagger_stands();
    free_object_grid();
    // The objects own their shapes and the list is the way to reach them, so this runs before the
    // list is released.
    for (int i = 0; i < track_object_list.count; i++)
        free(get_track_object(i)->shape);
    free_flares();
    release_list(&track_object_list);
    release_list(&billboard_list);
    release_list(&billboard_sort_scratch);
    release_list(&flagger_list);
}

} // namespace

// Names are compared with those already fed, so a shape shared by ten objects is hashed once. The
// files go in by first use in the object list, which makes the digest depend on the order of the
// objects.
void hash_statue_shapes(ripemd160_state* digest)
{
    std::vector<const char*> hashed;
    hashed.reserve(track_object_list.count);
    for (int i = 0; i < track_object_list.count; i++) {
        const collision_shape* shape = get_track_object(i)->shape;
        if (!shape)
            continue;
        const char* name = get_shape_name(shape);
        bool seen = false;
        for (const char* other : hashed)
            seen = seen || strcmp(other, name) == 0;
        if (seen)
            continue;
        hashed.push_back(name);
        hash_file(digest, name);
    }
}

int load_track()
{
    if (!track_folder) {
        track_display_name = nullptr;
        return 0;
    }
    track_display_name = find_display_name(track_folder);
    map_texture = 0;
    ripemd160_state digest;
    ripemd160_init(&digest);
    // The lists and the grid must stand before the first add_billboard or add_statue, which append
    // to them.
    start_list(&billboard_sort_scratch, sizeof(int));
    start_list(&billboard_list, sizeof(billboard));
    start_list(&track_object_list, sizeof(track_object));
    start_list(&flagger_list, sizeof(flagger));
    create_object_grid();
    show_loading_step("Loading track...");

    static const char* const terrain_files[] = {
        "terrain.hf", "terrain.png", "texturelist", "tilemap", "tileinfo"};
    // The digest depends on this order and on that of the later hash_file calls: terrain files,
    // timing_gates, statues, then shapes. Changing it would give the same track another hash. The
    // lighting, flaggers, billboards and cameras files are not fed.
    for (const char* name : terrain_files)
        hash_file(&digest, track_file_name(name).c_str());
    std::string folder = std::string("@") + track_folder;
    if (debug_level >= 1)
        log_printf("Loading '%s'\n", folder.c_str());
    read_lighting(track_file_name("lighting").c_str());

    // A method outside 0 to 4 counts as 0 and gets back end 1; method 4 gets back end 3.
    int method =
        render_texture_method >= 0 && render_texture_method < 5 ? render_texture_method : 0;
    if (!load_terrain(active_terrain, folder.c_str(), back_end_of_method[method])) {
        release_track_lists();
        track_folder = nullptr;
        track_display_name = nullptr;
        return 0;
    }
    log_texture_memory("hf");

    hash_file(&digest, track_file_name("timing_gates").c_str());
    // Comes after the terrain because the start gates it places need the ground under them.
    parse_timing_gates(track_file_name("timing_gates").c_str());
    add_particle_billboards();
    read_flaggers(track_file_name("flaggers").c_str());
    log_texture_memory("flagger");
    // Objects and billboards added so far came from other files. The statues and billboards
    // writers start at these two marks, so with 40 objects already placed the first statue has
    // index 40, and a save does not write the earlier ones as statues.
    first_track_object = track_object_list.count;
    first_track_billboard = billboard_list.count;
    read_billboards(track_file_name("billboards").c_str());
    log_texture_memory("billboard");
    hash_file(&digest, track_file_name("statues").c_str());
    read_statues(track_file_name("statues").c_str());
    log_texture_memory("statue");
    map_texture = load_texture(track_file_name("map.png").c_str());
    rebuild_object_grid();
    if (editor_enabled)
        set_up_track_editor(game_display, active_terrain);
    // Needs the finished object list, and must come before ripemd160_final closes the digest.
    hash_statue_shapes(&digest);
    ripemd160_final(&digest);
    read_cameras(track_file_name("cameras").c_str());
    memcpy(track_hash, digest.digest, track_hash_size);
    // What the load itself placed is the track as its files have it.
    active_terrain->modified = 0;
    return 1;
}

std::string track_file_name(const char* file_name)
{
    return std::string("@") + (track_folder ? track_folder : "") + "/" + file_name;
}

void free_track()
{
    log_printf("Deallocating track\n");
    // The editor goes first, while the lists and the terrain it was set up on still exist.
    if (editor_enabled)
        free_track_editor();
    release_track_lists();
    free_terrain(active_terrain);
    log_printf("Finished deallocating track\n");
}

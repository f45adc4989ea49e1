// What stands on a track besides the terrain: billboards (pictures that face the camera, also
// the dirt particles) and track objects (statues and start gates: models with textures and
// collision shapes). Made while a track loads or by the editor, saved back for the editor.
#pragma once
#include "platform/growable_array.h"

struct mesh;
struct collision_shape;
struct whole_file;

struct billboard {
    float x;
    float y; // of the bottom: terrain height at (x, z) + y offset, taken when made
    float z;
    float width;
    float y_offset;
    float height;
    int sort_key;             // the renderer's depth sort
    unsigned int texture;     // 0 = not drawn
    unsigned char colour[4];  // R, G, B, A; alpha 0 = not drawn
    const char* texture_name; // as given, colour prefix removed; null without one
};

struct track_object {
    mesh* model;
    collision_shape* shape; // the object's own copy
    unsigned int texture;
    unsigned int normal_map;
    unsigned int specular_map;
    float x, y, z; // y = terrain height at (x, z) + y offset
    float y_offset;
    float heading;
    float orientation[9];  // rows first; columns are the object's axes in the world
    float facing_distance; // 2^heading from heading 3.25 on: drawn turned toward the eye
    int last_hit_tick;
    // The names as given, so that a save keeps assets that failed to load; null = none.
    const char* model_name;
    const char* texture_name;
    const char* shape_name;
};

extern growable_array billboard_list;         // of billboard
extern growable_array billboard_sort_scratch; // two ints per billboard
extern growable_array track_object_list;      // of track_object
extern int first_track_object;                // the editor saves statues from this index on
extern int first_track_billboard;             // the editor saves billboards from this index on

inline billboard* get_billboard(int index)
{
    return static_cast<billboard*>(billboard_list.items) + index;
}
inline track_object* get_track_object(int index)
{
    return static_cast<track_object*>(track_object_list.items) + index;
}

// Index of the new billboard; texture_name may start with a "#rrggbb#" colour prefix.
int add_billboard(
    float x, float y_offset, float z, float width, float height, const char* texture_name);
// Index of the new object; null names are none.
int add_statue(float x, float y_offset, float z, float heading, const char* model_name,
    const char* texture_name, const char* shape_name);
// Seats the object on the terrain again: its y and its orientation.
void drop_to_ground(track_object* object);
// When name ends with suffix, the texture of name with that ending replaced; else 0.
unsigned int find_with_suffix(const char* name, const char* suffix, const char* replacement);

// The track's billboards and statues files; a missing file adds nothing.
void read_billboards(const char* file_name);
void read_statues(const char* file_name);
// Write "@" + track_folder + "/billboards" or "/statues"; 0 when it cannot be opened.
int save_billboards();
int save_statues();
// The same into any file.
int write_billboards(const char* file_name);
int write_statues(const char* file_name);
// The writing step of a save: begins file beside file_name and writes the list into it, to be
// committed with the other files of the save; 0 when it cannot be begun.
int write_billboards_file(whole_file* file, const char* file_name);
int write_statues_file(whole_file* file, const char* file_name);

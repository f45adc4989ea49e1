// Collision shapes: sets of spheres read from ".shp" files, one cached master per file name and a
// private copy per user (bike parts, statues, start gates, the editor).
#pragma once
#include "platform/growable_array.h"

struct shape_sphere {
    float x, y, z; // master: the part's own coordinates; copy: world position once placed
    float radius;
    float friction;
    float stiffness;
    float damping;
};

// One allocation holds the record, its spheres and its name.
struct collision_shape {
    const char* name;
    int count;
    shape_sphere* spheres;
    collision_shape* master; // null in a master
    float radius;            // bounding radius about the part's origin
};

// Masters by file name, in the order read; entries are never removed.
extern growable_array shape_cache;

// Most spheres a shape file may hold.
constexpr int max_shape_spheres = 65536;

// The seven shapes every stock bike uses, in the order their bytes are digested at start-up.
constexpr int generic_shape_file_count = 7;
extern const char* const generic_shape_files[generic_shape_file_count];
// RIPEMD-160 of the seven files above as shipped, 40 lower-case hex digits.
extern const char* const generic_shape_digest;

// The cached master for a file name (exact text), reading the file on a miss; null when it
// cannot be read.
collision_shape* read_shape_file(const char* name);
// A private copy of the master, released with free(); null when the file cannot be read.
collision_shape* load_collision_shape(const char* name);
const char* get_shape_name(const collision_shape* shape);
float get_shape_radius(const collision_shape* shape);

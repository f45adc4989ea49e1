// The drawing and collision assets of a rider: part models, textures with their normal and
// specular maps, the number plate and the seven collision shapes. Texture names choose variant
// part models, so a bike graphic can bring its own plastics.
#pragma once

struct bike_info;
struct mesh;
struct rider_state;

// Number-plate texture size; freeing a rider gives its bytes back to texture_memory.
constexpr int number_plate_size = 128;
constexpr int number_plate_bytes = 87381; // a 128 x 128 RGBA chain

// file name up to its last '.', then the texture file's word between its first two '-', then
// suffix: ("bike_frame.qm", "bike-red-2.png", ".qm") gives "bike_frame-red.qm". A new block the
// caller frees, or null when either name does not have that form.
char* make_variant_file_name(const char* file_name, const char* texture_name, const char* suffix);
// The model's variant for the texture when a variant name can be formed, else the model itself.
mesh* load_part_model(const char* model_name, const char* texture_name, int warn);
// The first "_norm" (or "_spec") ".seq", ".png" or ".ppm" companion of name a, then of name b;
// 0 while shaders are off.
unsigned int load_normal_map(const char* a, const char* b);
unsigned int load_specular_map(const char* a, const char* b);

// Loads every asset of a new rider from its bike row, its number and the four texture names
// (null: the row's default). A name is taken only when it is a texture variant of the game data,
// so names from other riders never become arbitrary paths.
void load_part_assets(rider_state* rider, const bike_info* row, const char* number,
    const char* rider_texture, const char* helmet_texture, const char* bike_texture,
    const char* wheel_texture);
// The rider's shape copies and number-plate texture.
void free_part_assets(rider_state* rider);

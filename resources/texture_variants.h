// The graphics variants the player can choose for a bike, rider or wheel: the PNG textures of
// the game data whose file name begins with a prefix.
#pragma once

struct growable_array;

// Fills two arrays of text pointers, entry i of both describing one choice: the file name
// ("@" name, null for entry 0) and its label ("default" for entry 0).
void list_texture_variants(growable_array* file_names, growable_array* labels, const char* prefix);

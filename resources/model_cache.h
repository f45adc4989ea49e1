// The model cache: models by file name with generations like the texture cache, each with the
// "_lod" variants the file index lists beside it.
#pragma once
#include "platform/growable_array.h"

struct mesh;

// mesh pointers to base models; variants are reached through next_lod.
extern growable_array model_cache;
extern int model_generation;

// The cached model, or null when the file cannot be read. The cache owns it.
mesh* load_model(const char* name);
// Deletes the models the current generation did not ask for.
void purge_models();

// load_model with its "_lod" variants, and the model purge.
#include "resources/model_cache.h"

#include "resources/cache_lookup.h"
#include "resources/console.h"
#include "resources/file_index.h"
#include "resources/mesh.h"
#include "resources/start_settings.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

// Keeps loaded models in one array, looked up by name and stamped with the generation that last
// asked for them. A miss reads the file, caches the base model and then hangs its distance
// variants on next_lod in ascending order, the order level selection relies on. Purging frees
// models whose stamp is neither 0 nor the current generation.
growable_array model_cache = {};
int model_generation = 0;

namespace {

// Variant numbers beyond this are no distances a view could reach.
constexpr double max_lod_exponent = 64.0;

const char* model_name(const void* model) { return static_cast<const mesh*>(model)->name; }

mesh** cached_models() { return static_cast<mesh**>(model_cache.items); }

void insert_variant(mesh* model, mesh* variant)
{
    // Walking the address of each link lets the head and the middle of the list be handled alike.
    mesh** link = &model->next_lod;
    while (*link && (*link)->lod_distance < variant->lod_distance)
        link = &(*link)->next_lod;
    variant->next_lod = *link;
    *link = variant;
}

// Reads the variants "<stem>_lod<x>..." the file index lists for an "@" name.
void load_variants(mesh* model, const char* name)
{
    const char* dot = strrchr(name, '.');
    if (name[0] != '@' || !dot)
        return;
    std::string stem(name + 1, dot);
    const char* const* names = list_data_files();
    if (!names)
        return;
    for (; *names; names++) {
        const char* file = *names;
        if (strncmp(file, stem.c_str(), stem.size()) != 0 ||
            strncmp(file + stem.size(), "_lod", 4) != 0)
            continue;
        // For "@bike.x" the stem is "bike", so "bike_lod3.x" parses as 3 and gets distance 2^3 =
        // 8; -1 would give 0.5.
        const char* number = file + stem.size() + 4;
        char* end = nullptr;
        double x = strtod(number, &end);
        // strtod also accepts "inf" and "nan", which would break the ordering of the list.
        if (end == number || !std::isfinite(x) || std::fabs(x) > max_lod_exponent)
            continue;
        std::string variant_name = std::string("@") + file;
        if (variant_name.size() > 3 && variant_name.compare(variant_name.size() - 3, 3, ".gz") == 0)
            variant_name.resize(variant_name.size() - 3);
        mesh* variant = read_model_file(variant_name.c_str());
        if (!variant)
            continue;
        variant->lod_distance = float(std::pow(2.0, x));
        insert_variant(model, variant);
    }
}

} // namespace

mesh* load_model(const char* name)
{
    if (!model_cache.items)
        init_growable_array(&model_cache, sizeof(mesh*));
    int hit = find_cached_name(&model_cache, name, model_name);
    if (hit >= 0) {
        mesh* model = cached_models()[hit];
        model->generation = model_generation;
        return model;
    }
    mesh* model = read_model_file(name);
    // Failures are not cached, so the next request tries the file again.
    if (!model)
        return nullptr;
    model->generation = model_generation;
    model->lod_distance = 0.0f;
    model->next_lod = nullptr;
    array_append(&model_cache, &model);
    load_variants(model, name);
    return model;
}

void purge_models()
{
    // Going backwards keeps the indices still to be visited valid when an item is removed.
    for (int i = model_cache.count - 1; i >= 0; i--) {
        mesh* model = cached_models()[i];
        if (model->generation == 0 || model->generation == model_generation)
            continue;
        // The message needs the name, so it must be made before the model is freed.
        if (debug_level >= 1) {
            char message[1024];
            snprintf(message, sizeof message, "deleting model %.900s", model->name);
            console_print(message);
        }
        free_model(model);
        remove_cached_item(&model_cache, i);
    }
}

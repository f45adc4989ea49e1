// The resources link with the platform layer only: the data folders, streams, textures and
// models.
#include "resources/data_folders.h"
#include "resources/model_cache.h"
#include "resources/model_draw.h"
#include "resources/stream.h"
#include "resources/texture_cache.h"

int main()
{
    // Taken, not called: the link resolves them and everything the library's files refer to.
    auto* volatile folders = &init_data_folders;
    auto* volatile open = &stream_open;
    auto* volatile texture = &load_texture;
    auto* volatile model = &load_model;
    auto* volatile draw = &draw_model;
    return !(folders && open && texture && model && draw);
}

// The terrain links with the folders below it only: the track load and the ground's heights.
#include "terrain/terrain_data.h"
#include "terrain/track_loader.h"

int main()
{
    // Taken, not called: the link resolves them and everything the library's files refer to.
    auto* volatile load = &load_track;
    auto* volatile release = &free_track;
    auto* volatile height = &terrain_height_at;
    return !(load && release && height);
}

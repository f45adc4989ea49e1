// Reading the flaggers file: the start stand, the lap stand, then one line per flagger.
#include "terrain/flaggers.h"

#include "platform/log.h"
#include "resources/stream.h"
#include "resources/stream_scanf.h"
#include "resources/texture_cache.h"
#include "terrain/track_file_text.h"
#include "terrain/timing_gates.h"
#include "terrain/track_objects.h"

#include <cstring>

// Turns the flaggers file into billboards, loaded textures and list entries while it reads, with
// nothing held back until the end. The stands are reset, then read in fixed order, and flaggers
// are appended until one fails to scan. The picture names all pass through one shared buffer, so
// each must be used before the next is read. Gate numbers are clamped against the gate count at
// that moment.
growable_array flagger_list;
start_stand race_start_stand;
lap_stand race_lap_stand;

namespace {

char name[1024];

bool read_name(stream* in) { return stream_scanf(in, " %1023s ", name) == 1; }

// The stand's billboard from its first name, which is also its first texture, then the rest.
bool read_stand_textures(stream* in, const float point[3], float width, float height,
    int* billboard, unsigned int* textures, int count)
{
    if (!read_name(in))
        return false;
    *billboard = add_billboard(point[0], point[1], point[2], width, height, name);
    textures[0] = load_texture(name);
    for (int i = 1; i < count; i++) {
        // A name missing here leaves the billboard and the textures loaded so far in place; the
        // remaining textures keep the 0 from the reset.
        if (!read_name(in))
            return false;
        textures[i] = load_texture(name);
    }
    return true;
}

bool read_start_stand(stream* in)
{
    // Holds the first point, the second point, then width, height and period.
    float v[9];
    if (stream_scanf(in, " [ %f %f %f ] [ %f %f %f ] %f %f %f ", &v[0], &v[1], &v[2], &v[3], &v[4],
            &v[5], &v[6], &v[7], &v[8]) != 9 ||
        !all_finite(v, 9))
        return false;
    start_stand& stand = race_start_stand;
    memcpy(stand.first_point, v, sizeof(stand.first_point));
    memcpy(stand.second_point, v + 3, sizeof(stand.second_point));
    // The drawing divides by the period.
    stand.period = v[8] > 0 ? v[8] : 1;
    return read_stand_textures(
        in, stand.first_point, v[6], v[7], &stand.billboard, stand.textures, start_stand_textures);
}

bool read_lap_stand(stream* in)
{
    float v[5];
    if (stream_scanf(in, " [ %f %f %f ] %f %f ", &v[0], &v[1], &v[2], &v[3], &v[4]) != 5 ||
        !all_finite(v, 5))
        return false;
    return read_stand_textures(
        in, v, v[3], v[4], &race_lap_stand.billboard, race_lap_stand.textures, lap_stand_textures);
}

int clamp_gate(int g)
{
    // With 6 gates, 9 becomes 5 and -7 becomes -1; with no gates every number becomes -1.
    if (g < -1)
        return -1;
    return g > gate_count - 1 ? gate_count - 1 : g;
}

bool read_flagger(stream* in)
{
    float v[5];
    int gates[flagger_gate_count];
    if (stream_scanf(in, " [ %f %f %f ] %f %f %d %d %d %d", &v[0], &v[1], &v[2], &v[3], &v[4],
            &gates[0], &gates[1], &gates[2], &gates[3]) != 9 ||
        !all_finite(v, 5) || !read_name(in))
        return false;
    flagger f = {};
    f.billboard = add_billboard(v[0], v[1], v[2], v[3], v[4], name);
    f.calm_texture = load_texture(name);
    if (!read_name(in))
        return false;
    f.alert_texture = load_texture(name);
    for (int i = 0; i < flagger_gate_count; i++)
        f.gates[i] = clamp_gate(gates[i]);
    // A full list costs this flagger its entry but does not end the reading.
    if (!array_append(&flagger_list, &f))
        log_printf("No room for a flagger\n");
    return true;
}

} // namespace

void reset_flagger_stands()
{
    race_start_stand = {};
    // Zero would be a valid billboard index, so the cleared stand needs -1 set explicitly.
    race_start_stand.billboard = -1;
    race_start_stand.period = 1;
    race_lap_stand = {};
    race_lap_stand.billboard = -1;
}

void read_flaggers(const char* file_name)
{
    reset_flagger_stands();
    stream* in = stream_open(file_name, "rb");
    if (!in)
        return;
    // A start stand that fails to read also keeps out the lap stand and all flaggers.
    if (read_start_stand(in) && read_lap_stand(in))
        while (read_flagger(in)) {}
    stream_close(in);
}

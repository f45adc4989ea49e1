// Reading the cameras file: "fov", "autofovsize" and "gate" lines describe the camera that the
// next "addcamera" line places.
#include "terrain/track_cameras.h"

#include "platform/log.h"
#include "resources/start_settings.h"
#include "resources/stream.h"
#include "terrain/terrain_data.h"

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

// Turns the cameras text into camera_list and the gate-to-camera table. Setting lines fill one
// pending camera, which an addcamera line places on the terrain, appends and replaces with a fresh
// one. Gate lines store the index that the coming camera will get, so they must stand before its
// addcamera line. The active terrain must be loaded first, because camera heights are measured
// from it.
growable_array camera_list;
int gate_camera[gate_camera_count];

namespace {

constexpr float default_field_of_view = 90;

track_camera new_camera()
{
    track_camera camera = {};
    camera.field_of_view = default_field_of_view;
    return camera;
}

// The numbers after "gate", up to the first that is missing, negative or above 255.
void read_gate_numbers(const char* text, int camera_index)
{
    while (true) {
        while (isspace((unsigned char)*text))
            text++;
        if (!isdigit((unsigned char)*text) && *text != '-' && *text != '+')
            return;
        char* end;
        long n = strtol(text, &end, 10);
        if (end == text || n < 0 || n >= gate_camera_count)
            return;
        // A gate named twice goes to the later camera. "gate 3 4 300 5" sets 3 and 4, then stops
        // at 300, so 5 is not read.
        gate_camera[n] = camera_index;
        text = end;
    }
}

bool is_gate_line(const char* line, const char** numbers)
{
    while (isspace((unsigned char)*line))
        line++;
    if (strncmp(line, "gate", 4) != 0)
        return false;
    if (line[4] != 0 && !isspace((unsigned char)line[4]))
        return false;
    *numbers = line + 4;
    return true;
}

} // namespace

void read_cameras(const char* file_name)
{
    // Cleared before the file is opened, so a track without one keeps no links from the track
    // before.
    for (int& g : gate_camera)
        g = -1;
    if (!camera_list.items)
        init_growable_array(&camera_list, sizeof(track_camera));
    camera_list.count = 0;
    stream* in = stream_open(file_name, "rb");
    if (!in)
        return;

    track_camera camera = new_camera();
    static char line[1024];
    while (stream_gets(in, line, sizeof(line))) {
        float x, y, z, value;
        const char* numbers;
        if (sscanf(line, "addcamera %f %f %f", &x, &y, &z) == 3) {
            // A skipped line leaves the pending camera as it is, so its settings and gates pass to
            // the next addcamera line.
            if (!std::isfinite(x) || !std::isfinite(y) || !std::isfinite(z)) {
                log_printf("Skipping a camera with bad numbers\n");
                continue;
            }
            camera.position[0] = x;
            camera.position[1] = terrain_height_at(active_terrain, x, z) + y;
            camera.position[2] = z;
            array_append(&camera_list, &camera);
            camera = new_camera();
        } else if (sscanf(line, "fov %f", &value) == 1) {
            if (std::isfinite(value))
                camera.field_of_view = std::fabs(value);
        } else if (sscanf(line, "autofovsize %f", &value) == 1) {
            if (std::isfinite(value))
                camera.auto_fov_size = std::fabs(value);
        } else if (is_gate_line(line, &numbers)) {
            // The count is the index the next appended camera takes: 2 while cameras 0 and 1 are
            // placed.
            read_gate_numbers(numbers, camera_list.count);
        }
    }
    stream_close(in);
    // Gates named after the last camera would point past the list.
    for (int& g : gate_camera)
        if (g >= camera_list.count)
            g = -1;
    if (debug_level >= 1)
        log_printf("%d cameras found\n", camera_list.count);
}

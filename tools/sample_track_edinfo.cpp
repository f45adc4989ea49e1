// One ramp over the sample track's tabletop: its profile is read off the ground along the
// centreline at the run-up, the face, the table and the landing, with Curve segments over the
// face and the landing and Line segments between.
#include "tools/sample_track_edinfo.h"

#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <memory>
#include <string>

#include "editor/edinfo.h"
#include "editor/gradients.h"
#include "resources/whole_file.h"
#include "terrain/terrain_data.h"
#include "tools/sample_track.h"
#include "tools/sample_track_ground.h"

namespace {

// Arc lengths of the tabletop's parts, from 10 ft before its face to the end of its landing.
const double ramp_start_arc = 140.0;
struct ramp_point {
    double offset; // from ramp_start_arc
    int type;      // of the segment that starts there
};
const ramp_point ramp_points[] = {
    {0.0, segment_line},   // run-up
    {10.0, segment_curve}, // the face
    {34.0, segment_line},  // the table
    {70.0, segment_curve}, // the landing
    {100.0, segment_line},
};

} // namespace

int write_sample_track_edinfo(const char* data_folder)
{
    std::unique_ptr<terrain_data> terrain = std::make_unique<terrain_data>();
    reset_terrain(terrain.get());
    make_sample_ground(terrain.get());

    float x0, z0, x1, z1, heading;
    sample_track_centre(ramp_start_arc, &x0, &z0, &heading);
    const double ramp_length = ramp_points[std::size(ramp_points) - 1].offset;
    sample_track_centre(ramp_start_arc + ramp_length, &x1, &z1, &heading);
    gradient ramp;
    init_gradient(&ramp, x0, z0, x1, z1);
    float length = gradient_length(&ramp);
    float ex = (x1 - x0) / length, ez = (z1 - z0) / length;
    for (const ramp_point& p : ramp_points) {
        float x, z;
        sample_track_centre(ramp_start_arc + p.offset, &x, &z, &heading);
        float along = (x - x0) * ex + (z - z0) * ez;
        append_profile_point(&ramp, along, terrain_height_at(terrain.get(), x, z), p.type);
    }

    growable_array gradients;
    init_growable_array(&gradients, sizeof(gradient));
    array_append(&gradients, &ramp);
    std::string path = std::string(data_folder) + "/" + sample_track_folder + "/edinfo";
    whole_file file;
    int ok = write_edinfo(&file, path.c_str(), &gradients) && commit_whole_file(&file);
    if (!ok)
        fprintf(stderr, "Can't write %s\n", path.c_str());
    free_gradient(&ramp);
    free(gradients.items);
    free_terrain(terrain.get());
    return ok;
}

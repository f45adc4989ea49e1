// Each track file of the sample track cut, flipped and given huge, negative and non-finite
// numbers: the loaders refuse or keep finite, bounded records, and never crash or read out of
// bounds.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "resources/track_lighting.h"
#include "support/file_fixture.h"
#include "support/hostile_bytes.h"
#include "support/terrain_fixture.h"
#include "support/track_fixture.h"
#include "terrain/flaggers.h"
#include "terrain/terrain_files.h"
#include "terrain/timing_gates.h"
#include "terrain/track_cameras.h"
#include "terrain/track_objects.h"

namespace {

// The trailing slash matters, as sample_file appends the bare file name.
const std::string sample_track = TARNEL_DATA_DIR "/tracks/riverside/";

std::string sample_file(const char* name) { return read_whole_file(sample_track + name); }

// An ASSERT that fails in here returns from this helper alone, so the caller has to look at
// HasFatalFailure before it goes on.
void expect_sane_terrain(terrain_data* t)
{
    ASSERT_NE(t->heights, nullptr);
    ASSERT_GT(t->dim, 1);
    // The bound of 8192 per side also bounds the loop below, at 67108864 samples.
    ASSERT_LE(t->dim, 1 << 13);
    EXPECT_TRUE(std::isfinite(t->min_height));
    EXPECT_TRUE(std::isfinite(t->max_height));
    EXPECT_TRUE(std::isfinite(t->sample_spacing));
    size_t samples = (size_t)t->dim * t->dim;
    // One height in 97 keeps the check cheap over many loads: a terrain of 128 by 128 samples has
    // 169 of its 16384 heights looked at. The odd step also moves through the columns instead of
    // staying in one.
    for (size_t k = 0; k < samples; k += 97)
        ASSERT_TRUE(std::isfinite(t->heights[k]));
    // The count is checked before it serves as the bound of the loop that indexes the per-type
    // arrays.
    ASSERT_GE(t->tile_type_count, 0);
    ASSERT_LE(t->tile_type_count, max_tile_types);
    for (int type = 0; type < t->tile_type_count; type++) {
        for (int p = 0; p < material_points; p++)
            ASSERT_TRUE(std::isfinite(t->friction_values[type][p]) &&
                std::isfinite(t->roll_values[type][p][0]) &&
                std::isfinite(t->roll_values[type][p][1]));
        for (int e = 0; e < erode_param_count; e++)
            ASSERT_TRUE(std::isfinite(t->erode_params[type][e]));
        // The fields are listed by hand, so a float added to roost_type is not covered until it is
        // named here too.
        for (roost_type& r : t->roost_types[type])
            for (float value : {r.count, r.dig, r.slip_threshold, r.slow_angle, r.fast_angle,
                     r.slow_speed, r.fast_speed, r.size, r.grow, r.drag, r.vscale, r.randomize})
                ASSERT_TRUE(std::isfinite(value)) << type;
    }
}

TEST(HostileTrackFiles, TerrainFilesRefuseOrLoadFinite)
{
    const char* const files[] = {"terrain.hf", "terrain.png", "shading.ppm", "shadingx2.ppm",
        "shadows.pgm", "tilemap", "tileinfo", "texturelist", "decals"};
    // desc is copied along with the rest but is missing from the list above, so it stays valid
    // throughout.
    const char* const all_files[] = {"terrain.hf", "terrain.png", "shading.ppm", "shadingx2.ppm",
        "shadows.pgm", "tilemap", "tileinfo", "texturelist", "decals", "desc"};
    std::string folder = make_temporary_folder("track");
    for (const char* name : all_files)
        write_whole_file(folder + "/" + name, sample_file(name));
    // One record takes all the loads in turn, so a load also has to cope with whatever an earlier
    // or refused one left in it.
    test_terrain terrain(6, 1.0f);
    uint32_t seed = 1;
    for (const char* name : files) {
        SCOPED_TRACE(name);
        std::string valid = sample_file(name);
        // The first test picks tileinfo and texturelist, names in t without a dot; the next line
        // adds decals and terrain.hf. The images and tilemap are altered as binary.
        bool text = name[0] == 't' && strchr(name, '.') == nullptr && strcmp(name, "tilemap") != 0;
        text = text || strcmp(name, "decals") == 0 || strcmp(name, "terrain.hf") == 0;
        // The big binary files get fewer cases: each load reads the whole track.
        int count = valid.size() > 100000 ? 8 : 24;
        std::vector<std::string> variants = hostile_variants(valid, seed++, count, text);
        for (size_t k = 0; k < variants.size(); k++) {
            SCOPED_TRACE(k);
            // Just this one file is damaged while the others are valid, so a failure points to the
            // reader of the file named in the trace.
            write_whole_file(folder + "/" + name, variants[k]);
            // Refusing a variant is a correct outcome and needs no further check; a load that
            // reports success must leave a sane record.
            if (load_terrain(terrain.get(), folder.c_str(), 1))
                expect_sane_terrain(terrain.get());
            if (HasFatalFailure())
                return;
        }
        // Put the valid file back before the next name, or later rounds would fail on this one
        // instead of their own.
        write_whole_file(folder + "/" + name, valid);
    }
    // With every file restored the same record must load again, which shows that the refused loads
    // left it usable.
    ASSERT_EQ(load_terrain(terrain.get(), folder.c_str(), 1), 1);
}

// The empty class gives these tests a suite name of their own while they share the set-up of
// track_records_test.
class hostile_track_records : public track_records_test {};

TEST_F(hostile_track_records, RecordFilesKeepBoundedLists)
{
    // The readers return nothing, so the test judges them by the global lists they leave behind.
    struct reader {
        const char* name;
        void (*read)(const char* file_name);
    } readers[] = {
        {"timing_gates", parse_timing_gates},
        {"lighting", read_lighting},
        {"cameras", read_cameras},
        {"flaggers", read_flaggers},
        {"billboards", read_billboards},
        {"statues", read_statues},
    };
    uint32_t seed = 50;
    for (const reader& r : readers) {
        SCOPED_TRACE(r.name);
        std::vector<std::string> variants =
            hostile_variants(sample_file(r.name), seed++, 400, true);
        for (size_t k = 0; k < variants.size(); k++) {
            SCOPED_TRACE(k);
            put(std::string("t/") + r.name, variants[k]);
            r.read((std::string("@t/") + r.name).c_str());
            // The checks from here on cover all the lists whichever file was read, so a reader
            // that spoils another's records is noticed as well.
            ASSERT_GE(gate_count, 0);
            ASSERT_LE(gate_count, max_gates);
            ASSERT_GE(start_position_count, 0);
            ASSERT_LE(start_position_count, max_start_positions);
            // The entries of the first and the normal lap lie in one array, one after the other.
            // An entry may carry multiples of gate_no_segment on top of its gate, and the
            // remainder is what must be a valid index; a sequence that is not empty therefore
            // needs at least one gate.
            for (int i = 0; i < first_lap_entries + normal_lap_entries; i++) {
                ASSERT_GE(gate_sequence[i], 0);
                ASSERT_LT(gate_sequence[i] % gate_no_segment, gate_count);
            }
            for (int i = 0; i < start_position_count; i++)
                ASSERT_TRUE(std::isfinite(start_positions[i].heading));
            for (int i = 0; i < billboard_list.count; i++) {
                const billboard* b = get_billboard(i);
                for (float value : {b->x, b->y, b->z, b->width, b->height})
                    ASSERT_TRUE(std::isfinite(value));
            }
            for (int i = 0; i < track_object_list.count; i++) {
                const track_object* o = get_track_object(i);
                for (float value : {o->x, o->y, o->z, o->heading})
                    ASSERT_TRUE(std::isfinite(value));
                for (float value : o->orientation)
                    ASSERT_TRUE(std::isfinite(value));
            }
            // The list stores untyped items, so the cast must match the element type it was filled
            // with.
            const track_camera* cameras = static_cast<const track_camera*>(camera_list.items);
            for (int i = 0; i < camera_list.count; i++)
                for (float value : {cameras[i].position[0], cameras[i].position[1],
                         cameras[i].position[2], cameras[i].field_of_view})
                    ASSERT_TRUE(std::isfinite(value));
            const flagger* flaggers = static_cast<const flagger*>(flagger_list.items);
            for (int i = 0; i < flagger_list.count; i++) {
                // A flagger refers to its billboard by index, so with no billboards in the list
                // there may be no flaggers either.
                ASSERT_GE(flaggers[i].billboard, 0);
                ASSERT_LT(flaggers[i].billboard, billboard_list.count);
            }
            const track_lighting_state& l = track_lighting;
            for (int i = 0; i < 3; i++)
                for (float value :
                    {l.sun_vector[i], l.sun_color[i], l.ambient[i], l.global_ambient[i]})
                    ASSERT_TRUE(std::isfinite(value));
            ASSERT_TRUE(std::isfinite(l.near_plane) && std::isfinite(l.far_plane) &&
                std::isfinite(fog_density));
            const flare* flares = static_cast<const flare*>(flare_list.items);
            for (int i = 0; i < flare_list.count; i++) {
                // The element count comes from the file and bounds the loop below, so it is
                // checked against the fixed maximum first.
                ASSERT_GE(flares[i].element_count, 0);
                ASSERT_LE(flares[i].element_count, max_flare_elements);
                for (int e = 0; e < flares[i].element_count; e++)
                    ASSERT_TRUE(std::isfinite(flares[i].elements[e].size));
            }
            // Each variant has to start from empty lists; otherwise records of an earlier one
            // would be checked again and the counts would add up.
            free_timing_gates();
            free_flares();
            reset_track_lists();
        }
    }
}

} // namespace

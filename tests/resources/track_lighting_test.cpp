// The lighting file: defaults, values as written, limits on the clipping distances, flares, the
// stop at an unknown identifier.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "resources/track_lighting.h"
#include "support/log_capture.h"
#include "support/track_fixture.h"

namespace {

// The tests write a lighting file into the test folders, read it, and check the globals it fills:
// the lighting values, the fog and the flare list. Each read starts from the defaults, so values
// from an earlier read or test do not show through, and the tests that read several files in a row
// depend on that.
class lighting_test : public track_records_test {
  protected:
    void read(const std::string& text)
    {
        put("t/lighting", text);
        read_lighting("@t/lighting");
    }
};

TEST_F(lighting_test, MissingFileGivesTheDefaults)
{
    // Values other than the defaults, to show that a missing file resets them and does not just
    // leave them alone.
    track_lighting.near_plane = 3;
    fog_density = 0.5f;
    read_lighting("@t/lighting");
    EXPECT_FLOAT_EQ(track_lighting.sun_vector[0], 1 / std::sqrt(3.0f));
    EXPECT_FLOAT_EQ(track_lighting.sun_vector[1], 1 / std::sqrt(3.0f));
    EXPECT_FLOAT_EQ(track_lighting.ambient[2], 0.5f);
    EXPECT_FLOAT_EQ(track_lighting.global_ambient[0], 0.2f);
    EXPECT_FLOAT_EQ(track_lighting.near_plane, 0.25f);
    EXPECT_FLOAT_EQ(track_lighting.far_plane, 5000);
    EXPECT_EQ(track_lighting.dynamic_lighting, 0);
    EXPECT_EQ(fog_density, 0);
    EXPECT_EQ(flare_list.count, 0);
}

TEST_F(lighting_test, ResetGivesTheBuiltInLighting)
{
    // Changes the sun, fog, near plane and flares, so that the reset has something to undo.
    read("sun_vector [0 1 0]\nfog [0.5 0.5 0.5] 0.01\nflare_element [0 0] [1 1 1] 1 @f.png\n"
         "flare_point [1 2 3]\nnear_plane 0.5\n");
    ASSERT_EQ(flare_list.count, 1);
    reset_track_lighting();
    EXPECT_FLOAT_EQ(track_lighting.sun_vector[1], 1 / std::sqrt(3.0f));
    EXPECT_FLOAT_EQ(track_lighting.near_plane, 0.25f);
    EXPECT_EQ(fog_density, 0);
    EXPECT_EQ(flare_list.count, 0);
    EXPECT_EQ(sky_env, 0u);
}

TEST_F(lighting_test, ValuesReadAsWritten)
{
    // The uneven spacing is deliberate: leading blanks and a tab must read like single spaces.
    read("sun_vector [ 0 3 4 ]\n"
         "  sun_color\t[ 0.5 0.25 1 ]\n"
         "ambient [ 0.1 0.2 ]\n"
         "global_ambient [ 0.3 0.3 0.3 ]\n"
         "dynamic_lighting 2\n"
         "near_plane 0.5\n"
         "far_plane 2000\n"
         "fog [ 0.7 0.8 0.9 ] 0.001\n");
    const track_lighting_state& l = track_lighting;
    EXPECT_FLOAT_EQ(l.sun_vector[0], 0);
    // The direction is scaled to length 1: [0 3 4] has length 5, which gives 0, 0.6 and 0.8.
    EXPECT_FLOAT_EQ(l.sun_vector[1], 0.6f);
    EXPECT_FLOAT_EQ(l.sun_vector[2], 0.8f);
    EXPECT_FLOAT_EQ(l.sun_color[1], 0.25f);
    // Fields the line leaves out keep their value.
    EXPECT_FLOAT_EQ(l.ambient[0], 0.1f);
    EXPECT_FLOAT_EQ(l.ambient[1], 0.2f);
    EXPECT_FLOAT_EQ(l.ambient[2], 0.5f);
    EXPECT_FLOAT_EQ(l.global_ambient[2], 0.3f);
    // The setting is kept as 0 or 1, so the 2 in the file becomes 1.
    EXPECT_EQ(l.dynamic_lighting, 1);
    EXPECT_FLOAT_EQ(l.near_plane, 0.5f);
    EXPECT_FLOAT_EQ(l.far_plane, 2000);
    EXPECT_FLOAT_EQ(fog_colour[0], 0.7f);
    EXPECT_FLOAT_EQ(fog_colour[2], 0.9f);
    EXPECT_FLOAT_EQ(fog_density, 0.001f);
}

TEST_F(lighting_test, ClippingDistancesAreLimited)
{
    struct Case {
        const char* text;
        float near_plane, far_plane;
    };
    // The near plane is held between 1/1024 and 0.875 and the far plane ends at 1048576. A far
    // plane at or below the near one becomes 1, which is still beyond the largest near plane.
    const Case cases[] = {
        {"near_plane 5\n", 0.875f, 5000}, {"near_plane 0\n", 0.0009765625f, 5000},
        {"far_plane 2000000\n", 0.25f, 1048576}, {"near_plane 0.5\nfar_plane 0.1\n", 0.5f, 1.0f},
        {"near_plane 0.5\nfar_plane 0.5\n", 0.5f, 1.0f}, // equal planes leave no depth
        {"near_plane 1e999\n", 0.25f, 5000}, // not a finite number: ignored
    };
    for (const Case& c : cases) {
        read(c.text);
        EXPECT_FLOAT_EQ(track_lighting.near_plane, c.near_plane) << c.text;
        EXPECT_FLOAT_EQ(track_lighting.far_plane, c.far_plane) << c.text;
    }
}

TEST_F(lighting_test, FlaresTakeTheElementsBeforeThem)
{
    std::string text;
    // One more than a flare holds. The first field of each element is its index, so the checks
    // below can tell which ones were kept.
    for (int i = 0; i < 9; i++)
        text += "flare_element [ " + std::to_string(i) + " 0.5 ] [ 1 0.5 0.25 ] 2 @flare.png\n";
    text += "flare_point [ 10 20 30 ]\n"
            "flare_element [ 1 2 ] [ 1 1 ] 3 @flare.png\n" // too few fields: ignored
            "flare_vector [ 0 1 0 ]\n"
            "flare_element [ 1 2 ] [ 1 1 1 ] 3 @flare.png\n"; // no flare line follows
    read(text);
    ASSERT_EQ(flare_list.count, 2);
    const flare* flares = static_cast<const flare*>(flare_list.items);
    EXPECT_EQ(flares[0].element_count, 8);
    EXPECT_EQ(flares[0].kind, flare_point_source);
    EXPECT_FLOAT_EQ(flares[0].point[2], 30);
    // The last place holds element 7, so the ninth was dropped and did not overwrite an earlier
    // one.
    EXPECT_FLOAT_EQ(flares[0].elements[7].factors[0], 7);
    EXPECT_FLOAT_EQ(flares[0].elements[7].colour[2], 0.25f);
    EXPECT_FLOAT_EQ(flares[0].elements[7].size, 2);
    // The elements went to the first flare and are not used again, and the malformed line between
    // the two flares adds none.
    EXPECT_EQ(flares[1].element_count, 0);
    EXPECT_EQ(flares[1].kind, flare_direction);
    // Unused elements hold their resting values.
    EXPECT_FLOAT_EQ(flares[1].elements[0].size, 1);
    EXPECT_FLOAT_EQ(flares[1].elements[0].colour[0], 1);
}

TEST_F(lighting_test, UnknownIdentifierStopsTheReading)
{
    struct Case {
        const char* text;
        const char* identifier;
    };
    // Identifiers end at a blank and not at a line end, so the newline belongs to the reported
    // name in the first and last cases.
    const Case cases[] = {
        {"near_plane 0.5\n\nfar_plane 100\n", "\n"}, // a blank line
        {"near_plane 0.5\nsunvector [ 1 0 0 ]\nfar_plane 100\n", "sunvector"},
        {"near_plane 0.5\nfar_plane\nfar_plane 100\n", "far_plane\n"}, // alone, with its newline
    };
    for (const Case& c : cases) {
        begin_log_capture();
        read(c.text);
        std::string log = captured_log();
        end_log_capture();
        EXPECT_FLOAT_EQ(track_lighting.near_plane, 0.5f) << c.text;
        // The value before the bad line stays, but the 100 after it is not read, so the far plane
        // keeps its default.
        EXPECT_FLOAT_EQ(track_lighting.far_plane, 5000) << c.text;
        // The closing quote is part of the search, so the identifier must match to its end,
        // newline included.
        EXPECT_NE(log.find(std::string("Error reading lighting: Unknown identifier '") +
                      c.identifier + "'"),
            std::string::npos)
            << log;
    }
}

TEST_F(lighting_test, SunWithoutDirectionKeepsTheDefault)
{
    // A vector of length 0 cannot be scaled to length 1, so the line must leave the default
    // direction in place.
    read("sun_vector [ 0 0 0 ]\n");
    EXPECT_FLOAT_EQ(track_lighting.sun_vector[1], 1 / std::sqrt(3.0f));
}

TEST_F(lighting_test, SampleTrackLightingReadsAsWritten)
{
    // Reads the game's own data instead of the test folders, so a change to that track's lighting
    // needs the same change here.
    use_game_data_folders();
    read_lighting("@tracks/riverside/lighting");
    EXPECT_FLOAT_EQ(track_lighting.far_plane, 3000);
    // The direction is scaled after reading, so it is compared with a small tolerance.
    EXPECT_NEAR(track_lighting.sun_vector[1], 0.8f, 1e-5);
    EXPECT_FLOAT_EQ(fog_density, 0.0006f);
    ASSERT_EQ(flare_list.count, 1);
    EXPECT_EQ(static_cast<const flare*>(flare_list.items)[0].element_count, 3);
}

} // namespace

// Field-by-field comparison of packed rider states.
#include "support/packed_state_fixture.h"

#include "bike/packed_rider_state.h"

#include <algorithm>
#include <cstdlib>
#include <gtest/gtest.h>

namespace {

struct packed_field {
    const char* name;
    int offset;
    int size;
};

// The fields follow one another without gaps over bytes 0 to 38. The comparison below picks out
// its special cases by offset (18, 19, 34, 35 and 36), so a moved field has to be changed there
// too.
const packed_field packed_fields[] = {{"frame x", 0, 3}, {"frame y", 3, 3}, {"frame z", 6, 3},
    {"frame qw", 9, 2}, {"frame qx", 11, 2}, {"frame qy", 13, 2}, {"frame qz", 15, 2},
    {"steering", 17, 1}, {"swingarm", 18, 1}, {"fork", 19, 1}, {"rider dx", 20, 2},
    {"rider dy", 22, 2}, {"rider dz", 24, 2}, {"rider qw", 26, 2}, {"rider qx", 28, 2},
    {"rider qy", 30, 2}, {"rider qz", 32, 2}, {"front axle", 34, 1}, {"rear axle", 35, 1},
    {"gear", 36, 1}, {"engine", 37, 2}};

} // namespace

int packed_field_value(const packed_rider_state& state, int offset, int size)
{
    int v = 0;
    // Goes from the highest byte down: bytes 34 12 (hex) give 0x12 first, then 0x1234.
    for (int i = size - 1; i >= 0; i--)
        v = v << 8 | state.bytes[offset + i];
    return v;
}

void expect_states_within_one_unit(
    const packed_rider_state& a, const packed_rider_state& b, bool with_dab)
{
    for (const packed_field& f : packed_fields) {
        // Whole values are compared, not bytes: 0x0100 against 0x00ff is a difference of 1
        // although both bytes differ.
        int difference = std::abs(
            packed_field_value(a, f.offset, f.size) - packed_field_value(b, f.offset, f.size));
        int unit = 1;
        if (f.offset == 18 || f.offset == 19)
            unit = 2;
        // The distance the short way round the circle: 255 against 0 gives 0, and 254 against 1
        // gives 2 instead of 253.
        if (f.offset == 34 || f.offset == 35)
            difference = std::min(difference, 255 - difference);
        if (f.offset == 36) {
            // The low bits are a code, not a quantity, so they must match exactly; only the high
            // nibble gets a tolerance.
            unsigned char low = with_dab ? 0x0f : packed_gear_mask;
            EXPECT_EQ(a.bytes[36] & low, b.bytes[36] & low) << f.name;
            // A bail's nibble is a timer turned into ticks and back, so it may drop by one;
            // the throttle comes back as it went.
            difference = std::abs((a.bytes[36] >> 4) - (b.bytes[36] >> 4));
            unit = (a.bytes[36] & packed_gear_mask) == packed_bail_gear ? 1 : 0;
        }
        EXPECT_LE(difference, unit) << f.name;
    }
}

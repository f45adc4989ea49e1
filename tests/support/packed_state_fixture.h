// Comparing two packed rider states field by field, for the tests that pack a rider, place
// another from the bytes and pack that again.
#pragma once

struct packed_rider_state;

// The value of the little-endian field of size bytes at offset.
int packed_field_value(const packed_rider_state& state, int offset, int size);

// Expects every field of b within one unit of its last place of a's: a multi-byte field may
// carry into its next byte, an axle angle of 255 (pi) is the same as 0 (-pi), the swingarm and
// fork bytes keep bit 0 fixed, a bail's nibble may drop by one. The dab bit is left out unless with_dab is set: a placed rider's
// dab level is its own, raised by the states and lowered by its step.
void expect_states_within_one_unit(
    const packed_rider_state& a, const packed_rider_state& b, bool with_dab);

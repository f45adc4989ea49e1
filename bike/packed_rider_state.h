// The 39-byte snapshot of one rider at one tick, as the state history, demo files and state
// datagrams carry it, and the older 26-byte form of version-4 demos. Little-endian, laid out
// byte by byte, the same on every machine.
#pragma once

struct rider_state;

constexpr int packed_state_size = 39;
constexpr int packed_state_v4_size = 26;
// The demo version whose states have the 26-byte form.
constexpr int packed_state_v4 = 4;

// Gear byte: bits 0-2 the gear, 7 while a bail runs; bit 3 dabbing; bits 4-7 throttle or bail.
constexpr unsigned char packed_gear_mask = 0x07;
constexpr unsigned char packed_bail_gear = 0x07;
constexpr unsigned char packed_dab_bit = 0x08;

// Where each field lies and the largest value of an 8-, 16- and 24-bit field. Multi-byte fields
// are little-endian; the 26-byte form shares the first 20 bytes.
namespace packed_layout {
constexpr unsigned max8 = 255;
constexpr unsigned max16 = 65535;
constexpr unsigned max24 = 16777215;
enum {
    at_frame_x = 0,
    at_frame_y = 3,
    at_frame_z = 6,
    at_frame_q = 9,
    at_steering = 17,
    at_swingarm = 18,
    at_fork = 19,
    at_rider_offset = 20,
    at_rider_q = 26,
    at_front_axle = 34,
    at_rear_axle = 35,
    at_gear = 36,
    at_engine = 37,
    v4_at_slide = 20,
    v4_at_front_axle = 21,
    v4_at_rear_axle = 22,
    v4_at_gear = 23,
    v4_at_engine = 24,
};
} // namespace packed_layout

// A version-4 state uses only the first packed_state_v4_size bytes.
struct packed_rider_state {
    unsigned char bytes[packed_state_size];
};

// Writes the rider's current state; changes nothing in the rider.
void pack_rider_state(const rider_state* rider, packed_rider_state* out);

// Sets the seven bodies' poses, the bail state, gear, throttle and engine speed from one state
// of the given version. Velocities are left as they are.
void unpack_rider_state(rider_state* rider, const packed_rider_state* state, int version);

// The gear byte of a state of the given version.
unsigned char packed_gear_byte(const packed_rider_state* state, int version);

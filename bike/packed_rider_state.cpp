// Packing a rider into its 39-byte state and rebuilding the seven body poses from one. Every
// value is clamped into its range before it becomes an integer, so a rider far off the terrain,
// a thrown-off rider body or a broken simulation still packs to valid bytes.
#include "bike/packed_rider_state.h"

#include "bike/drivetrain.h"
#include "bike/rider_pose.h"
#include "bike/rider_state.h"
#include "resources/angles.h"
#include "terrain/clamp.h"
#include "terrain/terrain_data.h"

#include <cmath>

namespace {

using namespace packed_layout;

// Steering is stored over a quarter turn centred on straight ahead, so one step of the byte is (pi
// / 2) / 255, about 0.35 degrees.
constexpr float steering_limit = float(M_PI / 4);
constexpr float rider_offset_limit = 16; // ft on each axis
// With 65535 steps over this range, one step of the engine field is about half an rpm.
constexpr float max_packed_rpm = 32768;
constexpr double rpm_per_rad_s = 9.549296585513721;
constexpr double rad_s_per_rpm = 0.10471975511965977;

// The floor of a product that should lie in [0, max]; rounding at the top end, NaN and infinities
// still give a value that fits its field.
unsigned quantise(float scaled, unsigned max)
{
    // Written as a negated test so that NaN, for which every comparison is false, also ends up as
    // 0. Converting NaN or a negative float below to unsigned would be undefined.
    if (!(scaled > 0))
        return 0;
    if (scaled >= float(max))
        return max;
    // Truncation means a value comes back up to one step too low: halfway in an 8-bit field is
    // 127.5, stored as 127.
    return unsigned(scaled);
}

void put16(unsigned char* b, unsigned v)
{
    b[0] = (unsigned char)(v & 0xff);
    b[1] = (unsigned char)(v >> 8 & 0xff);
}

void put24(unsigned char* b, unsigned v)
{
    put16(b, v);
    b[2] = (unsigned char)(v >> 16 & 0xff);
}

unsigned get16(const unsigned char* b) { return b[0] | unsigned(b[1]) << 8; }
unsigned get24(const unsigned char* b) { return get16(b) | unsigned(b[2]) << 16; }

// The fraction is rounded to single precision before it is scaled.
float fraction8(const unsigned char* b) { return float(b[0]) / float(max8); }
float fraction16(const unsigned char* b) { return float(get16(b)) / float(max16); }
float fraction24(const unsigned char* b) { return float(get24(b)) / float(max24); }

// Maps each component from [-1, 1] to 0..65535. A component of 0 scales to 32767.5, is stored as
// 32767 and comes back as about -0.000015, so even an unturned body does not return exactly and
// the unpacked quaternion is only near unit length.
void pack_quaternion(unsigned char* b, const dReal* q)
{
    for (int i = 0; i < 4; i++) {
        float v = clamp(float(q[i]), -1, 1);
        put16(b + 2 * i, quantise((v + 1) * 0.5f * float(max16), max16));
    }
}

// A full turn shares 255 steps of about 1.4 degrees. Angle 0 becomes 127 and unpacks as -pi / 255,
// about -0.012 radians.
unsigned pack_axle(dJointID axle)
{
    float a = clamp(float(dJointGetHingeAngle(axle)), -pi, pi);
    return quantise((a + pi) * (1 / (2 * pi)) * float(max8), max8);
}

unsigned char pack_gear_byte(const rider_state* rider)
{
    // A running bail takes over the whole byte: gear 7 marks it, the upper four bits hold the
    // coarse timer, and throttle and dabbing are not stored.
    if (rider->bail_timer > 0) {
        long long t = rider->bail_timer;
        // Timer values 1 to 128 spread over 0 to 15, and later ones stay at 15. A timer of 64
        // gives 945 / 127 = 7, which unpacks as 60. The 64-bit product cannot overflow for a large
        // int timer.
        long long k = (15 * t - 15) / 127;
        if (k > 15)
            k = 15;
        return (unsigned char)(packed_bail_gear | k << 4);
    }
    // Gears stop at 6 because 7 in these bits would read back as a bail.
    int gear = rider->gear < 0 ? 0 : rider->gear > 6 ? 6 : rider->gear;
    unsigned b = unsigned(gear);
    if (rider->dab_level > 0)
        b |= packed_dab_bit;
    // Sixteen throttle levels, rounded down: 0.5 gives 7.5, is stored as 7 and comes back as 7 /
    // 15, about 0.47.
    b |= unsigned(clamp(rider->throttle * 15, 0, 15)) << 4;
    return (unsigned char)b;
}

void unpack_quaternion(const unsigned char* b, dQuaternion q)
{
    for (int i = 0; i < 4; i++)
        q[i] = 2 * fraction16(b + 2 * i) - 1;
}

float unpack_axle(const unsigned char* b) { return fraction8(b) * (2 * pi) - pi; }

void axis_rotation(dMatrix3 r, const float axis[3], float angle)
{
    dRFromAxisAndAngle(r, axis[0], axis[1], axis[2], angle);
}

// The body at the world point of offset on parent, turned by parent's rotation times local.
void place_on(dBodyID body, dBodyID parent, const dVector3 offset, const dMatrix3 local)
{
    dVector3 p;
    dMatrix3 r;
    // The parent must already have its final pose, since both the point and the rotation are taken
    // from it. This is why unpack_rider_state works outwards from the frame.
    dBodyGetRelPointPos(parent, offset[0], offset[1], offset[2], p);
    multiply_rotations(r, dBodyGetRotation(parent), local);
    dBodySetPosition(body, p[0], p[1], p[2]);
    dBodySetRotation(body, r);
}

void difference(dVector3 out, const float a[3], const float b[3])
{
    // The cast makes the subtraction run in dReal, so it is no coarser than the solver's own
    // numbers.
    for (int i = 0; i < 3; i++)
        out[i] = dReal(a[i]) - b[i];
}

void unpack_gear_byte(rider_state* rider, unsigned char gear_byte)
{
    unsigned k = gear_byte >> 4;
    if ((gear_byte & packed_gear_mask) == packed_bail_gear) {
        // Detaching the joint from both bodies leaves the rider body free of the frame, as a bail
        // needs. The gear keeps its earlier value, as the byte has no room for it.
        dJointAttach(rider->rider_joint, nullptr, nullptr);
        rider->throttle = 0;
        // The inverse of the packing, giving 1 to 128. The added 1 keeps the timer above zero even
        // for level 0, so the rider still counts as bailed.
        rider->bail_timer = int(127 * k) / 15 + 1;
        return;
    }
    // Only a rider coming out of a bail has a detached joint; for others the attachment is left
    // alone. The unpacked pose is saved, the rider seated, the joint attached, and the pose put
    // back.
    if (rider->bail_timer != 0) {
        // The joint takes its geometry from the poses at attachment, so the rider sits at its
        // rest place for that moment.
        dVector3 position;
        dQuaternion rotation;
        const dReal* p = dBodyGetPosition(rider->rider);
        for (int i = 0; i < 3; i++)
            position[i] = p[i];
        dBodyCopyQuaternion(rider->rider, rotation);
        seat_rider(rider);
        dJointAttach(rider->rider_joint, rider->rider, rider->frame);
        dBodySetPosition(rider->rider, position[0], position[1], position[2]);
        dBodySetQuaternion(rider->rider, rotation);
    }
    rider->bail_timer = 0;
    rider->gear = usable_gear(rider, int(gear_byte & packed_gear_mask));
    rider->throttle = clamp(float(k) / 15, 0, 1);
}

} // namespace

// Each field is clamped and then scaled to its integer range; unpack_rider_state inverts each
// formula, so the two must change together. The order of the float operations also matters,
// because different rounding can change a stored byte.
void pack_rider_state(const rider_state* rider, packed_rider_state* out)
{
    unsigned char* b = out->bytes;
    const terrain_data* terrain = active_terrain;
    // Without a terrain the width is 0, the scaled coordinates become 0 / 0 or 0 times infinity,
    // and quantise turns the NaN into 0. Unpacking without a terrain then puts the frame at the
    // origin.
    float w = terrain ? terrain->world_size : 0;
    float low = terrain ? terrain->min_height : 0;

    const dReal* p = dBodyGetPosition(rider->frame);
    float x = clamp(float(p[0]), 0, w);
    // Height uses the world's width as its range too, starting at the lowest terrain point. For a
    // world 1024 ft wide, one 24-bit step is about 0.00006 ft on each axis.
    float y = clamp(float(p[1]), low, low + w);
    float z = clamp(float(p[2]), 0, w);
    put24(b + at_frame_x, quantise(x / w * float(max24), max24));
    put24(b + at_frame_y, quantise((y - low) * (1 / w) * float(max24), max24));
    put24(b + at_frame_z, quantise(z * (1 / w) * float(max24), max24));
    pack_quaternion(b + at_frame_q, dBodyGetQuaternion(rider->frame));

    float steering =
        clamp(float(dJointGetHingeAngle(rider->steering_hinge)), -steering_limit, steering_limit);
    b[at_steering] =
        (unsigned char)quantise((steering + steering_limit) * (2 / pi) * float(max8), max8);
    // The hinge angle lies between -s and 0, so full negative travel packs to 0 and the zero
    // position to 255.
    float s = rider->bike.swingarm_travel;
    float swingarm = clamp(float(dJointGetHingeAngle(rider->swingarm_hinge)), -s, 0);
    b[at_swingarm] = (unsigned char)quantise((swingarm + s) / s * float(max8), max8);
    float t = rider->bike.fork_travel;
    float fork = clamp(float(dJointGetSliderPosition(rider->fork_slider)), -t, 0);
    b[at_fork] = (unsigned char)quantise((fork + t) / t * float(max8), max8);

    const dReal* r = dBodyGetPosition(rider->rider);
    for (int i = 0; i < 3; i++) {
        // The offset runs along world axes, not the frame's, and is taken from the frame's real
        // position rather than the clamped one. A rider body farther than 16 ft on an axis is held
        // at that limit.
        float d = clamp(float(r[i] - p[i]), -rider_offset_limit, rider_offset_limit);
        put16(b + at_rider_offset + 2 * i,
            quantise((d + rider_offset_limit) * (1 / 32.0f) * float(max16), max16));
    }
    pack_quaternion(b + at_rider_q, dBodyGetQuaternion(rider->rider));

    b[at_front_axle] = (unsigned char)pack_axle(rider->front_axle);
    b[at_rear_axle] = (unsigned char)pack_axle(rider->rear_axle);
    b[at_gear] = pack_gear_byte(rider);
    float rpm = clamp(float(rider->engine_speed * rpm_per_rad_s), 0, max_packed_rpm);
    put16(b + at_engine, quantise(rpm * (1 / max_packed_rpm) * float(max16), max16));

    // Bit 0 of the swingarm byte is always set and that of the fork byte always clear.
    b[at_swingarm] |= 1;
    // These bit changes must follow the writes of both bytes and shift each value by at most one
    // step: a fork at position 0 packs to 255 and is stored as 254.
    b[at_fork] &= (unsigned char)~1u;
}

unsigned char packed_gear_byte(const packed_rider_state* state, int version)
{
    return state->bytes[version == packed_state_v4 ? v4_at_gear : at_gear];
}

void unpack_rider_state(rider_state* rider, const packed_rider_state* state, int version)
{
    // Poses are set from the frame outwards: fork upper and swingarm on the frame, fork lower on
    // fork upper, and the wheels last. The rider body must be placed before unpack_gear_byte,
    // which may save and restore its pose.
    const unsigned char* b = state->bytes;
    const bike_info& bike = rider->bike;
    bool v4 = version == packed_state_v4;
    const terrain_data* terrain = active_terrain;
    float w = terrain ? terrain->world_size : 0;
    float low = terrain ? terrain->min_height : 0;

    dQuaternion q;
    dBodySetPosition(rider->frame, w * fraction24(b + at_frame_x),
        low + w * fraction24(b + at_frame_y), w * fraction24(b + at_frame_z));
    unpack_quaternion(b + at_frame_q, q);
    set_body_quaternion(rider->frame, q);

    dVector3 offset;
    dMatrix3 local;
    float steer_axis[3];
    // The axis points from the lower fork up to the steering head. It need not have unit length,
    // because dRFromAxisAndAngle normalises it.
    for (int i = 0; i < 3; i++)
        steer_axis[i] = bike.steering_head[i] - bike.fork_lower_centre[i];
    float steering = fraction8(b + at_steering) * (pi / 2) - steering_limit;
    difference(offset, bike.steering_head, bike.frame_centre);
    axis_rotation(local, steer_axis, steering);
    place_on(rider->fork_upper, rider->frame, offset, local);

    const float x_axis[3] = {1, 0, 0};
    float swingarm = bike.swingarm_travel * fraction8(b + at_swingarm) - bike.swingarm_travel;
    dVector3 arm;
    // The arm from pivot to centre is turned first and then added to the pivot, so the swingarm
    // body swings about its pivot instead of turning on its own centre.
    difference(arm, bike.swingarm_centre, bike.swingarm_pivot);
    axis_rotation(local, x_axis, swingarm);
    dVector3 turned_arm;
    dMultiply0_331(turned_arm, local, arm);
    for (int i = 0; i < 3; i++)
        offset[i] = dReal(bike.swingarm_pivot[i]) + turned_arm[i] - bike.frame_centre[i];
    place_on(rider->swingarm, rider->frame, offset, local);

    float fork = bike.fork_travel * fraction8(b + at_fork) - bike.fork_travel;
    dVector3 down;
    // The unit vector points from the steering head down the fork. The fork value is between
    // -travel and 0, so adding it times this vector moves the lower fork up towards the head.
    difference(down, bike.fork_lower_centre, bike.steering_head);
    dSafeNormalize3(down);
    for (int i = 0; i < 3; i++)
        offset[i] = dReal(bike.fork_lower_centre[i]) + fork * down[i] - bike.steering_head[i];
    // The lower fork only slides, so it takes the upper fork's rotation unchanged.
    dRSetIdentity(local);
    place_on(rider->fork_lower, rider->fork_upper, offset, local);

    if (v4) {
        // The older form has no free rider pose, only a position along the slide: byte 0 is the
        // low end of the range, 255 the high end. The body takes the frame's rotation.
        float lo = bike.rider_slide_range[0], hi = bike.rider_slide_range[1];
        float u = lo + (hi - lo) * fraction8(b + v4_at_slide);
        dVector3 slide = {bike.rider_slide_direction[0], bike.rider_slide_direction[1],
            bike.rider_slide_direction[2]};
        dSafeNormalize3(slide);
        dRSetIdentity(local);
        for (int i = 0; i < 3; i++)
            offset[i] = dReal(bike.rider_centre[i]) + u * slide[i] - bike.frame_centre[i];
        place_on(rider->rider, rider->frame, offset, local);
    } else {
        // The offset is added along world axes to the frame position set above, matching how it
        // was packed.
        const dReal* f = dBodyGetPosition(rider->frame);
        dReal d[3];
        for (int i = 0; i < 3; i++)
            d[i] = fraction16(b + at_rider_offset + 2 * i) * 32 - rider_offset_limit;
        dBodySetPosition(rider->rider, f[0] + d[0], f[1] + d[1], f[2] + d[2]);
        unpack_quaternion(b + at_rider_q, q);
        set_body_quaternion(rider->rider, q);
    }

    // Wheels turn about negative x while the swingarm turns about positive x, so equal signs mean
    // opposite turns.
    const float back_axis[3] = {-1, 0, 0};
    difference(offset, bike.front_wheel.centre, bike.fork_lower_centre);
    axis_rotation(local, back_axis, unpack_axle(b + (v4 ? v4_at_front_axle : at_front_axle)));
    place_on(rider->front_wheel, rider->fork_lower, offset, local);
    difference(offset, bike.rear_wheel.centre, bike.swingarm_centre);
    axis_rotation(local, back_axis, unpack_axle(b + (v4 ? v4_at_rear_axle : at_rear_axle)));
    place_on(rider->rear_wheel, rider->swingarm, offset, local);

    unpack_gear_byte(rider, packed_gear_byte(state, version));
    rider->engine_speed =
        float(fraction16(b + (v4 ? v4_at_engine : at_engine)) * max_packed_rpm * rad_s_per_rpm);
}

// Creating a rider from a bike row: its ODE bodies, masses and joints, its default setup, the
// rest pose, moving it, switching it in and out of the simulation, and freeing it.
#include "bike/rider_state.h"

#include "bike/line_sample.h"
#include "bike/part_assets.h"
#include "bike/physics_world.h"
#include "bike/rider_pose.h"
#include "platform/log.h"
#include "platform/memory.h"
#include "terrain/tick_length.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

namespace {

// Builds a rider from seven ODE bodies and six joints, and controls when those bodies take part in
// the simulation. Creation puts the bodies in the rest pose before making the joints, because ODE
// takes anchors and zero positions from the current poses; defaults, the total mass and a full
// reset follow. A reset goes back to that same pose and rebuilds the rider's joint there. Presence
// runs from 0 to 1: bodies are enabled above this level and disabled at or below it, and forces
// left on disabled bodies are cleared before they are used again.
constexpr float present_level = 0.25f;

// The fork and swingarm stops sit this far beyond the rest pose: a stop engaged with no error
// while every body falls alike gives ODE's LCP solver an exact tie, and it then drops the
// contact forces of the step.
constexpr dReal stop_clearance = 1e-6;

// Falls back in steps: exact name, then the first row whose name contains the same class text,
// then the first row of the table. The table ends with a null pointer and needs at least one row,
// since the result is used without a check.
const bike_info* choose_bike_row(const char* model_name)
{
    const bike_info* row = nullptr;
    // The search runs on after a match, so the last of several rows with the same name wins.
    for (int i = 0; bike_info_table[i]; i++)
        if (strcmp(bike_info_table[i]->name, model_name) == 0)
            row = bike_info_table[i];
    if (row)
        return row;
    // A name without "125" in it counts as a 250f, so an unknown model still gets a row of some
    // class.
    const char* kind = strstr(model_name, "125") ? "125" : "250f";
    for (int i = 0; bike_info_table[i] && !row; i++)
        if (strstr(bike_info_table[i]->name, kind))
            row = bike_info_table[i];
    if (!row)
        row = bike_info_table[0];
    log_printf("bike info for '%.20s' not found using '%.20s' instead\n", model_name, row->name);
    return row;
}

// Takes a plain function pointer, so ODE calls such as dBodyEnable and dBodyDestroy can be passed
// directly.
void for_each_body(rider_state* rider, void (*action)(dBodyID))
{
    dBodyID bodies[] = {rider->frame, rider->front_wheel, rider->rear_wheel, rider->fork_upper,
        rider->fork_lower, rider->swingarm, rider->rider};
    for (dBodyID body : bodies)
        action(body);
}

// ODE adds up forces until a step uses them, and disabled bodies are not stepped. Without this,
// everything added meanwhile would act at once in the first step after enabling.
void clear_force(dBodyID body)
{
    dBodySetForce(body, 0, 0, 0);
    dBodySetTorque(body, 0, 0, 0);
}

void place_at_rest(dBodyID body, const float position[3])
{
    dMatrix3 identity;
    // A turn by angle 0 gives the identity, whatever the axis.
    dRFromAxisAndAngle(identity, 0, 1, 0, 0);
    dBodySetPosition(body, position[0], position[1], position[2]);
    dBodySetRotation(body, identity);
    // Velocities and forces go too, so a rider that is reset in mid-crash does not carry its
    // motion into the rest pose.
    dBodySetLinearVel(body, 0, 0, 0);
    dBodySetAngularVel(body, 0, 0, 0);
    clear_force(body);
}

// Uses the bike row's coordinates as world positions, so the rider stands near the world origin,
// unrotated. build_joints relies on this when it gives anchors straight from the same row.
void place_rest_pose(rider_state* rider)
{
    const bike_info& b = rider->bike;
    place_at_rest(rider->fork_upper, b.steering_head);
    place_at_rest(rider->fork_lower, b.fork_lower_centre);
    place_at_rest(rider->swingarm, b.swingarm_centre);
    place_at_rest(rider->frame, b.frame_centre);
    place_at_rest(rider->front_wheel, b.front_wheel.centre);
    place_at_rest(rider->rear_wheel, b.rear_wheel.centre);
    place_at_rest(rider->rider, b.rider_centre);
}

// ODE refuses a mass whose centre is off the body's origin, and sums of turned parts miss it by
// rounding.
void set_centred_mass(dBodyID body, dMass* mass)
{
    dMassTranslate(mass, -mass->c[0], -mass->c[1], -mass->c[2]);
    dBodySetMass(body, mass);
}

// Models a fork body as two parallel cylinders, each with half the mass, standing either side of
// the centre line and then tilted to the fork's angle. Both fork bodies get this same mass.
void build_fork_mass(dBodyID body, const bike_info& b)
{
    dReal spacing = b.fork_leg_spacing;
    dReal leg_length = b.fork_length * dReal(2) / 3;
    dMass fork, leg;
    // Direction 2 is ODE's y axis, so the legs start upright. With a spacing of 0.8 they stand at
    // 0.4 either side with a radius of 0.1.
    dMassSetCylinderTotal(&fork, b.fork_mass / dReal(2), 2, spacing / 8, leg_length);
    dMassTranslate(&fork, spacing / 2, 0, 0);
    dMassSetCylinderTotal(&leg, b.fork_mass / dReal(2), 2, spacing / 8, leg_length);
    dMassTranslate(&leg, -spacing / 2, 0, 0);
    dMassAdd(&fork, &leg);
    dReal dy = dReal(b.fork_lower_centre[1]) - b.steering_head[1];
    dReal dz = dReal(b.fork_lower_centre[2]) - b.steering_head[2];
    dMatrix3 rake;
    // Tilts the y axis onto the line from steering head to lower fork: dy = -2 and dz = -1 give
    // atan(0.5), about 26.6 degrees. A plain atan is enough because a cylinder is the same from
    // either end; dy must not be zero.
    dRFromAxisAndAngle(rake, 1, 0, 0, std::atan(dz / dy));
    dMassRotate(&fork, rake);
    set_centred_mass(body, &fork);
}

// Two boxes along z, one on each side, as long as the distance from pivot to rear axle, then
// sloped to match that line.
void build_swingarm_mass(dBodyID body, const bike_info& b)
{
    dReal width = b.frame_box[0];
    dReal dx = dReal(b.rear_wheel.centre[0]) - b.swingarm_pivot[0];
    dReal dy = dReal(b.rear_wheel.centre[1]) - b.swingarm_pivot[1];
    dReal dz = dReal(b.rear_wheel.centre[2]) - b.swingarm_pivot[2];
    dReal arm_length = std::sqrt(dx * dx + dy * dy + dz * dz);
    dMass swingarm, arm;
    dMassSetBoxTotal(&swingarm, b.swingarm_mass, width / 4, width / 4, arm_length);
    dMassTranslate(&swingarm, width / 2, 0, 0);
    dMassSetBoxTotal(&arm, b.swingarm_mass, width / 4, width / 4, arm_length);
    dMassTranslate(&arm, -width / 2, 0, 0);
    dMassAdd(&swingarm, &arm);
    dMatrix3 slope;
    // The minus sign comes from turning z, not y, about the x axis. With dy = -0.3 and dz = 1.5
    // the angle is about +11.3 degrees, which lowers the rear end.
    dRFromAxisAndAngle(slope, 1, 0, 0, -std::atan(dy / dz));
    dMassRotate(&swingarm, slope);
    set_centred_mass(body, &swingarm);
}

void build_masses(rider_state* rider)
{
    const bike_info& b = rider->bike;
    dMass mass;
    // The frame carries two thirds of the rider's mass and the rider body one third: 120 and 60
    // for a rider of 180. The third lies inside the range that set_rider_mass_distribution
    // accepts.
    dMassSetBoxTotal(&mass, b.frame_mass + b.rider_mass * dReal(2) / 3, b.frame_box[0],
        b.frame_box[1], b.frame_box[2]);
    set_centred_mass(rider->frame, &mass);
    dMassSetSphereTotal(&mass, b.rider_mass / dReal(3), 1);
    set_centred_mass(rider->rider, &mass);
    build_fork_mass(rider->fork_upper, b);
    build_fork_mass(rider->fork_lower, b);
    build_swingarm_mass(rider->swingarm, b);
    build_wheel_mass(rider->front_wheel, &b.front_wheel);
    build_wheel_mass(rider->rear_wheel, &b.rear_wheel);
}

void init_wheel_contact(wheel_contact* wheel, dBodyID body, const wheel_info& group)
{
    memset(wheel, 0, sizeof(*wheel));
    wheel->body = body;
    // The axle starts along x, the axis build_joints gives both wheel hinges; all fields not set
    // here start at zero.
    wheel->axle[0] = 1;
    wheel->torus_radius = group.torus_radius;
    wheel->tube_radius = group.tube_radius;
}

// Anchor and axes are world coordinates that ODE converts using the bodies' current poses. Rider
// and frame must therefore be attached and in the rest pose at the origin when this is called.
void set_rider_joint_geometry(rider_state* rider)
{
    // Anchored far ahead, so turning about the second axis moves the rider almost straight up.
    const dReal tilted[3] = {0, 1, 1};
    const dReal across[3] = {1, 0, 0};
    // At this distance a turn of 0.01 radians lifts the rider by about 0.5 while hardly pitching
    // it.
    dJointSetHinge2Anchor(rider->rider_joint, 0, rider->bike.rider_centre[1], -50);
    dJointSetHinge2Axes(rider->rider_joint, tilted, across);
}

// Bodies must stand at rest: anchors and axes are taken from their current poses.
void build_joints(rider_state* rider)
{
    const bike_info& b = rider->bike;
    const float* head = b.steering_head;
    const float* lower = b.fork_lower_centre;
    // Points from the lower fork up to the steering head. Steering hinge and fork slider share it,
    // so the fork slides along the same line it steers about; ODE normalises it.
    dReal steer_axis[3] = {
        dReal(head[0]) - lower[0], dReal(head[1]) - lower[1], dReal(head[2]) - lower[2]};

    // With no joint group given, each joint has to be destroyed on its own, which free_rider_state
    // does.
    rider->front_axle = dJointCreateHinge(physics_world, nullptr);
    dJointAttach(rider->front_axle, rider->fork_lower, rider->front_wheel);
    dJointSetHingeAnchor(rider->front_axle, b.front_wheel.centre[0], b.front_wheel.centre[1],
        b.front_wheel.centre[2]);
    dJointSetHingeAxis(rider->front_axle, 1, 0, 0);

    rider->rear_axle = dJointCreateHinge(physics_world, nullptr);
    dJointAttach(rider->rear_axle, rider->swingarm, rider->rear_wheel);
    dJointSetHingeAnchor(
        rider->rear_axle, b.rear_wheel.centre[0], b.rear_wheel.centre[1], b.rear_wheel.centre[2]);
    dJointSetHingeAxis(rider->rear_axle, 1, 0, 0);

    rider->steering_hinge = dJointCreateHinge(physics_world, nullptr);
    // The order of the two bodies decides the sign of the angle, so swapping them would reverse
    // the steering for code that reads it.
    dJointAttach(rider->steering_hinge, rider->fork_upper, rider->frame);
    dJointSetHingeAnchor(rider->steering_hinge, head[0], head[1], head[2]);
    dJointSetHingeAxis(rider->steering_hinge, steer_axis[0], steer_axis[1], steer_axis[2]);
    dJointSetHingeParam(rider->steering_hinge, dParamLoStop, -M_PI / 4);
    dJointSetHingeParam(rider->steering_hinge, dParamHiStop, M_PI / 4);

    rider->fork_slider = dJointCreateSlider(physics_world, nullptr);
    dJointAttach(rider->fork_slider, rider->fork_upper, rider->fork_lower);
    dJointSetSliderAxis(rider->fork_slider, steer_axis[0], steer_axis[1], steer_axis[2]);
    dJointSetSliderParam(rider->fork_slider, dParamBounce, 0);
    // Position 0 is the rest pose, with the fork fully extended. The lower fork moving up towards
    // the head counts as negative, so full compression is -fork_travel.
    dJointSetSliderParam(rider->fork_slider, dParamLoStop, -b.fork_travel);
    dJointSetSliderParam(rider->fork_slider, dParamHiStop, stop_clearance);

    rider->swingarm_hinge = dJointCreateHinge(physics_world, nullptr);
    dJointAttach(rider->swingarm_hinge, rider->swingarm, rider->frame);
    dJointSetHingeAnchor(
        rider->swingarm_hinge, b.swingarm_pivot[0], b.swingarm_pivot[1], b.swingarm_pivot[2]);
    dJointSetHingeParam(rider->swingarm_hinge, dParamBounce, 0);
    dJointSetHingeAxis(rider->swingarm_hinge, 1, 0, 0);
    // As with the fork, zero is the rest pose and the whole travel lies on the negative side.
    dJointSetHingeParam(rider->swingarm_hinge, dParamLoStop, -b.swingarm_travel);
    dJointSetHingeParam(rider->swingarm_hinge, dParamHiStop, stop_clearance);

    rider->rider_joint = dJointCreateHinge2(physics_world, nullptr);
    dJointAttach(rider->rider_joint, rider->rider, rider->frame);
    set_rider_joint_geometry(rider);
    // Equal stops lock the turn about the tilted first axis, leaving the turn about the second
    // axis free.
    dJointSetHinge2Param(rider->rider_joint, dParamLoStop, 0);
    dJointSetHinge2Param(rider->rider_joint, dParamHiStop, 0);

    // Fixes which joint_feedback entry belongs to which joint. ODE writes into these entries
    // during a step, so the rider's memory must stay in place for as long as the joints exist.
    dJointID joints[rider_joint_count] = {rider->front_axle, rider->rear_axle,
        rider->steering_hinge, rider->fork_slider, rider->swingarm_hinge, rider->rider_joint};
    for (int i = 0; i < rider_joint_count; i++)
        dJointSetFeedback(joints[i], &rider->joint_feedback[i]);
}

float midpoint(const float range[2]) { return (range[0] + range[1]) / 2; }

// Rounds like sprocket_teeth with no offset, so the default final drive equals set_gearing with
// both offsets 0.
float teeth(float stock) { return std::fmax(3.0f, std::floor(stock)); }

} // namespace

rider_state* create_rider_state(const char* model_name, int slot, const char* number,
    const char* rider_texture, const char* helmet_texture, const char* bike_texture,
    const char* wheel_texture)
{
    const bike_info* row = choose_bike_row(model_name);
    rider_state* rider = static_cast<rider_state*>(xmalloc(sizeof(rider_state)));
    // Fields that nothing below sets rely on this zeroing.
    memset(rider, 0, sizeof(*rider));
    load_part_assets(
        rider, row, number, rider_texture, helmet_texture, bike_texture, wheel_texture);

    // The rider keeps its own copy of the row, which the setup setters and every later reset read.
    rider->bike = *row;
    rider->engine_inertia = row->engine_inertia;
    dBodyID* bodies[] = {&rider->frame, &rider->front_wheel, &rider->rear_wheel, &rider->fork_upper,
        &rider->fork_lower, &rider->swingarm, &rider->rider};
    for (dBodyID* body : bodies)
        *body = dBodyCreate(physics_world);
    // Finite rotation makes ODE integrate large turns per step more accurately, which matters for
    // fast-spinning wheels.
    dBodySetFiniteRotationMode(rider->front_wheel, 1);
    dBodySetFiniteRotationMode(rider->rear_wheel, 1);
    // Has to come before build_joints: joints made elsewhere would take wrong anchors and zero
    // angles.
    place_rest_pose(rider);
    build_masses(rider);
    init_wheel_contact(&rider->front_contact, rider->front_wheel, row->front_wheel);
    init_wheel_contact(&rider->rear_contact, rider->rear_wheel, row->rear_wheel);
    build_joints(rider);

    // The arrays must be set up before reset_rider_state, which only sets their counts to zero.
    init_growable_array(&rider->gate_times, sizeof(int));
    init_growable_array(&rider->segment_samples[0], sizeof(line_sample));
    init_growable_array(&rider->segment_samples[1], sizeof(line_sample));
    init_growable_array(&rider->path, sizeof(line_sample));

    set_rider_defaults(rider);
    dBodyID parts[] = {rider->frame, rider->front_wheel, rider->rear_wheel, rider->fork_upper,
        rider->fork_lower, rider->swingarm, rider->rider};
    dReal total = 0;
    for (dBodyID body : parts) {
        dMass mass;
        dBodyGetMass(body, &mass);
        total += mass.mass;
    }
    // Summed from the bodies themselves, so it includes whatever the mass builders really gave
    // them.
    rider->total_mass = float(total);
    reset_rider_state(rider);
    // reset_rider_state leaves the slot alone, so a rider keeps it through every reset.
    rider->slot = slot;
    return rider;
}

// Joints go before the bodies they connect, and the rider's own memory goes last because the
// joints' feedback entries lie inside it.
void free_rider_state(rider_state* rider)
{
    dJointID joints[rider_joint_count] = {rider->front_axle, rider->rear_axle,
        rider->steering_hinge, rider->fork_slider, rider->swingarm_hinge, rider->rider_joint};
    for (dJointID joint : joints)
        dJointDestroy(joint);
    for_each_body(rider, dBodyDestroy);
    growable_array* arrays[] = {
        &rider->gate_times, &rider->segment_samples[0], &rider->segment_samples[1], &rider->path};
    for (growable_array* array : arrays) {
        free(array->items);
        array->items = nullptr;
        array->count = array->capacity = 0;
    }
    free_part_assets(rider);
    free(rider);
}

// Adds up a sphere for the hub and sixteen small spheres for the rim, which puts the rim's mass at
// torus_radius from the axle and gives the wheel its spin inertia.
void build_wheel_mass(dBodyID wheel, const wheel_info* group)
{
    dMass mass, rim;
    dMassSetSphereTotal(&mass, group->hub_mass, group->hub_radius);
    dMassSetSphereTotal(&rim, group->rim_mass / dReal(16), group->tube_radius);
    dMassTranslate(&rim, 0, group->torus_radius, 0);
    dMatrix3 turn;
    dRFromAxisAndAngle(turn, 1, 0, 0, M_PI / 8);
    for (int i = 0; i < 16; i++) {
        // Each pass adds the rim piece and then turns it by 22.5 degrees about the axle, so
        // sixteen passes go round exactly once with no place used twice.
        dMassAdd(&mass, &rim);
        dMassRotate(&rim, turn);
    }
    set_centred_mass(wheel, &mass);
}

// Writes the fields directly instead of through the setters, so a changed default has to be kept
// within the matching setter's range by hand.
void set_rider_defaults(rider_state* rider)
{
    const bike_info& b = rider->bike;
    rider->final_drive = teeth(b.rear_sprocket_teeth) / teeth(b.countershaft_teeth);
    rider->fork_compression_damping = b.fork_compression_default;
    rider->fork_rebound_damping = b.fork_rebound_default;
    rider->fork_spring_rate = midpoint(b.fork_spring_range);
    rider->fork_preload = midpoint(b.fork_preload_range);
    // Starts at the first end of the range rather than the middle, as set_fork does for oil level
    // 0.
    rider->fork_air_gap = b.fork_oil_range[0];
    rider->shock_compression_damping = b.shock_compression_default;
    rider->shock_rebound_damping = b.shock_rebound_default;
    rider->shock_spring_rate = midpoint(b.shock_spring_range);
    rider->shock_preload = midpoint(b.shock_preload_range);
    rider->rider_yspring = 0.5f;
    rider->rider_ydamping = 0.5f;
    rider->rider_zspring = 0.5f;
    rider->rider_zdamping = 0.5f;
    rider->roll_damping = 60;
    rider->leveling = 20;
    rider->roll_limit_factor = 10;
    rider->roll_limit_angle = float(M_PI / 4);
    rider->steering_damping = 45;
    rider->steering_strength = 75;
    rider->max_steering_force = 400;
    rider->direct_steering = 1;
    rider->slow_damping_speed = 0;
    rider->slow_damping_factor = 1;
    rider->land_damping_falloff = 0.25f;
    rider->land_damping_factor = 2;
    rider->auto_clutch_rpms = 5000;
    rider->brake_torque = 250;
    rider->rear_brake_torque = 250;
    rider->max_dab_speed = 30;
    rider->full_lock_speed = 10;
    rider->restricted_lock_speed = 50;
    rider->restricted_lock = 0.0872664601f; // 5 degrees
    rider->options = default_rider_options;
    // Clears just this bit, whereas options above is replaced as a whole.
    rider->options2 &= ~option2_arcade_physics;
}

// Brings back the state of a rider about to start, while setup values, body masses, slot and
// assets stay as they are. Needs the joints to exist already.
void reset_rider_state(rider_state* rider)
{
    place_rest_pose(rider);
    // Present after a reset, so the bodies must take part in the simulation again.
    for_each_body(rider, dBodyEnable);

    rider->gates_passed = 0;
    rider->gear = 0;
    rider->last_shift = 0;
    // Setting only the counts keeps the arrays' memory for reuse.
    rider->gate_times.count = 0;
    rider->segment_samples[0].count = 0;
    rider->segment_samples[1].count = 0;
    rider->path.count = 0;
    rider->lines_picked = 0;
    rider->path_index = 0;
    rider->path_progress_tick = 0;
    rider->put_back_tick = 0;
    rider->moving_tick = 0;
    rider->progress_place = 0;
    rider->progress_tick = 0;
    rider->recovery_count = 0;
    rider->personality_index = 0;
    rider->throttle = rider->clutch = rider->front_brake = rider->rear_brake = 0;
    rider->steer = rider->sit_dab = rider->dab_level = rider->back_up = rider->lean = 0;
    rider->crank_angle = 0;
    rider->engine_speed = 0;
    rider->target_speed = 0;
    rider->steer_integral = 0;
    memset(rider->recent_lines, 0, sizeof(rider->recent_lines));
    rider->plan_segment = 0;
    rider->start_reaction = 0;
    rider->throttle_memory = 0;
    // Lies far in the past, because 0 would look like something that happened at tick 0.
    rider->traction_limit_tick = -1000000;
    rider->contact_counter = 0;
    rider->mishap = 0;
    rider->segment_flags = 0;
    rider->bail_timer = 0;
    rider->bail_count = 0;
    rider->finished = 0;
    rider->steer_assist = 0;
    memset(rider->rider_velocities, 0, sizeof(rider->rider_velocities));
    rider->steer_tick = -1000000;
    // Here -1 stands for no contact yet, as 0 could be a real tick.
    rider->last_contact_tick = -1;
    rider->first_contact_tick = -1;
    rider->land_damping = 1;
    rider->presence = 1;

    // The rider sits on the frame again, and the joint that holds it is rebuilt at rest.
    seat_rider(rider);
    // A bail detaches this joint, so it is attached again here. Attaching comes before the
    // geometry because ODE stores anchor and axes relative to the attached bodies.
    dJointAttach(rider->rider_joint, rider->rider, rider->frame);
    set_rider_joint_geometry(rider);

    // Otherwise the joint loads of the last step before the reset could be read as belonging to
    // the new start.
    memset(rider->joint_feedback, 0, sizeof(rider->joint_feedback));
    memset(rider->wheel_marks, 0, sizeof(rider->wheel_marks));
    rider->wheel_mark_read = 0;
    rider->wheel_mark_write = 0;
}

// Shifts every body by the same amount, so the joints see no change between their bodies and do
// not pull. Velocities and rotations are kept.
void move_rider(rider_state* rider, float dx, float dy, float dz)
{
    dBodyID bodies[] = {rider->frame, rider->front_wheel, rider->rear_wheel, rider->fork_upper,
        rider->fork_lower, rider->swingarm, rider->rider};
    for (dBodyID body : bodies) {
        const dReal* p = dBodyGetPosition(body);
        dBodySetPosition(body, p[0] + dx, p[1] + dy, p[2] + dz);
    }
}

// Forces are cleared only if the bodies were disabled; a rider that is already present keeps what
// has been added for the coming step.
void set_rider_present(rider_state* rider)
{
    if (rider->presence <= present_level)
        for_each_body(rider, clear_force);
    rider->presence = 1;
    for_each_body(rider, dBodyEnable);
}

// Forces gathered while the rider was still present may stay on its bodies. That does no harm,
// because set_rider_present and toggle_rider_presence clear them before enabling the bodies again.
void set_rider_absent(rider_state* rider)
{
    if (rider->presence <= present_level)
        for_each_body(rider, clear_force);
    rider->presence = 0;
    for_each_body(rider, dBodyDisable);
}

// Leaves a present rider alone. From 0 it goes to 1 and is simulated again; from a partly faded
// level such as 0.1 it goes to 0.25, which still counts as absent.
void toggle_rider_presence(rider_state* rider)
{
    if (rider->presence > present_level)
        return;
    for_each_body(rider, clear_force);
    if (rider->presence == 0) {
        rider->presence = 1;
        for_each_body(rider, dBodyEnable);
    } else {
        rider->presence = present_level;
        for_each_body(rider, dBodyDisable);
    }
}

// Takes one tick's length in seconds off the presence, so with one call per tick a full fade lasts
// one second. The bodies drop out of the simulation after about three quarters of it, when the
// level reaches 0.25.
void fade_rider_presence(rider_state* rider)
{
    if (rider->presence <= 0)
        return;
    // At this level the bodies are already disabled, and forces added since the last call would
    // pile up on them.
    if (rider->presence <= present_level)
        for_each_body(rider, clear_force);
    double level = rider->presence - tick_length;
    rider->presence = float(level < 0 ? 0 : level > 1 ? 1 : level);
    for_each_body(rider, rider->presence > present_level ? dBodyEnable : dBodyDisable);
}

// The comparison is strict, so exactly 0.25 counts as absent, in line with when the bodies are
// enabled.
int is_rider_present(const rider_state* rider) { return rider->presence > present_level; }

// Sideways lean in radians, between -pi/2 and pi/2, measured against the direction the body faces
// so that its heading does not matter. Upright gives 0, and so does upside down.
float body_tilt_angle(dBodyID body)
{
    const dReal* p = dBodyGetPosition(body);
    dVector3 up, forward;
    // These calls return world points, so the body's position is subtracted below to leave pure
    // directions.
    dBodyGetRelPointPos(body, 0, 1, 0, up);
    dBodyGetRelPointPos(body, 0, 0, -1, forward);
    dReal ux = up[0] - p[0], uz = up[2] - p[2];
    dReal fx = forward[0] - p[0], fz = forward[2] - p[2];
    dReal heading_length = std::sqrt(fx * fx + fz * fz);
    // Pointing straight up or down the body has no heading to lean about.
    if (heading_length == 0)
        return 0;
    // The part of the up axis that points to the body's right. Facing -z and leaning 30 degrees
    // right gives 0.5, and acos(0.5) - pi/2 is -30 degrees; a lean to the left is positive.
    dReal o = (uz * fx - ux * fz) / heading_length;
    // Rounding can push the value slightly past 1, for which acos would return NaN.
    if (o < -1)
        o = -1;
    if (o > 1)
        o = 1;
    return float(std::acos(o) - M_PI / 2);
}

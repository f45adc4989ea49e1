// The rider record: one bike and rider as seven ODE bodies and six joints, with controls, setup,
// crash state, race progress and drawing handles. Created and freed here; every part of the
// simulation, race control and the drawing read it in place.
#pragma once
#include "bike/bike_info.h"
#include "platform/growable_array.h"

#include <ode/ode.h>

struct collision_shape;
struct mesh;

// Speeds the step and its helpers share: walking the bike, and blending into the dab pose.
constexpr float walking_speed = 5;    // ft/s
constexpr float dab_blend_speed = 15; // ft/s

// One wheel's ground contact, filled by the contact pass before the step reads it.
struct wheel_contact {
    dBodyID body;
    float axle[3]; // in the wheel body's frame
    float torus_radius;
    float tube_radius;
    float contact_point[3];
    float contact_velocity[3];
    float normal[3];
    float depth; // above 0 while the wheel touches the ground this tick
    dJointFeedback feedback;
};

// A wheel's push on the ground, queued for pressing ruts.
struct wheel_mark {
    float x, z;   // world position of the contact point
    float fx, fz; // horizontal force of the ground on the wheel, scaled by speed
};

struct crash_point {
    float position[3];
    float velocity[3];
};

constexpr int rider_wheel_marks = 1024;
constexpr int rider_joint_count = 6;
constexpr int rider_number_size = 8;

// rider_option_bits
constexpr unsigned char option_steer_feeds_motor = 0x01;
constexpr unsigned char option_stop_wheelies = 0x02;
constexpr unsigned char option_stop_front_wheelies = 0x04;
constexpr unsigned char option_front_antilock = 0x08;
constexpr unsigned char option_rear_antilock = 0x10;
constexpr unsigned char option_automatic_shifting = 0x20;
constexpr unsigned char option_auto_dab = 0x40;
constexpr unsigned char option_auto_align = 0x80;
constexpr unsigned char default_rider_options = 0x8d;
// options2
constexpr unsigned char option2_arcade_physics = 0x01;

// Lengths in feet, masses in slugs, angles in radians, times in ticks.
struct rider_state {
    bike_info bike;

    dBodyID frame; // also carries two thirds of the rider's mass
    dBodyID front_wheel;
    dBodyID rear_wheel;
    dBodyID fork_upper;
    dBodyID fork_lower;
    dBodyID swingarm;
    dBodyID rider;

    dJointID front_axle;     // hinge fork lower - front wheel
    dJointID rear_axle;      // hinge swingarm - rear wheel
    dJointID steering_hinge; // hinge fork upper - frame
    dJointID fork_slider;    // slider fork upper - fork lower; 0 extended, negative compressed
    dJointID swingarm_hinge; // hinge swingarm - frame; 0 extended, negative compressed
    dJointID rider_joint;    // hinge-2 rider - frame; detached while a bail runs
    dJointFeedback joint_feedback[rider_joint_count];

    wheel_contact front_contact;
    wheel_contact rear_contact;

    float throttle;     // 0..1
    float clutch;       // 0..1, 1 = engaged
    float front_brake;  // 0..1
    float rear_brake;   // 0..1
    float steer;        // -1..1
    float sit_dab;      // 0..1
    float dab_level;    // 0..1 blend of the foot-down pose
    float back_up;      // 0..1
    float lean;         // -1..1, forwards/backwards
    int gear;           // 0..highest_gear into the gear ratios; 0 is the lowest
    int last_shift;     // the last shift input, -1, 0 or +1
    float crank_angle;  // wind-up between engine and gearbox, -pi..pi
    float engine_speed; // rad/s
    float engine_inertia;
    float final_drive; // rear sprocket teeth / countershaft teeth

    float fork_compression_damping;
    float fork_rebound_damping;
    float fork_spring_rate;
    float fork_preload;
    float fork_air_gap;
    float shock_compression_damping;
    float shock_rebound_damping;
    float shock_spring_rate;
    float shock_preload;
    float rider_yspring;  // 0..1
    float rider_ydamping; // 0..1
    float rider_zspring;  // 0..1
    float rider_zdamping; // 0..1

    int gates_passed;
    growable_array gate_times;         // int ticks, -1 where a gate was missed
    growable_array segment_samples[2]; // line_sample, by lap segment parity
    int segment_flags;
    growable_array path; // line_sample: the path a robot follows
    int lines_picked;
    int path_index;
    int path_progress_tick;
    int put_back_tick;    // when the auto pilot last put the robot back on its line
    int moving_tick;      // when the robot's bike last went faster than walking pace
    float progress_place; // the robot's furthest place along its path since progress_tick
    int progress_tick;    // when the robot last got a sample further along its path
    int recovery_count;
    int personality_index; // 0 = none
    float target_speed;
    float steer_integral;
    int steer_tick;
    int recent_lines[4];     // the line followed in scored-gate segment g, at g mod 4
    int plan_segment;        // the scored-gate segment whose line the auto pilot picks next
    float start_reaction;    // seconds: the start's time mark; 0 = not drawn, negative = revving
    float throttle_memory;   // the throttle the auto pilot gave last tick
    int traction_limit_tick; // when the ground's grip last limited the lean

    float total_mass;
    float roll_damping;
    float leveling;
    float roll_limit_factor;
    float roll_limit_angle;
    float steering_damping;
    float steering_strength;
    float max_steering_force;
    float direct_steering;
    float slow_damping_speed; // ft/s
    float slow_damping_factor;
    float land_damping_falloff; // seconds
    float land_damping_factor;
    float auto_clutch_rpms;
    float brake_torque; // front
    float rear_brake_torque;
    float max_dab_speed;         // ft/s
    float full_lock_speed;       // ft/s
    float restricted_lock_speed; // ft/s
    float restricted_lock;       // radians

    // Part handles; 0 or null = none. Models stay in their cache; shapes are private copies.
    mesh* frame_model;
    collision_shape* frame_shape;
    unsigned int bike_texture;
    unsigned int bike_normal_map;
    unsigned int bike_specular_map;
    mesh* fork_upper_model;
    collision_shape* fork_upper_shape;
    mesh* fork_lower_model;
    collision_shape* fork_lower_shape;
    mesh* swingarm_model;
    collision_shape* swingarm_shape;
    mesh* front_wheel_model;
    collision_shape* front_wheel_shape;
    mesh* rear_wheel_model;
    collision_shape* rear_wheel_shape;
    unsigned int wheel_texture;
    unsigned int wheel_normal_map;
    unsigned int wheel_specular_map;
    mesh* head_model;
    mesh* body_model;
    mesh* first_person_body_model;
    collision_shape* rider_shape;
    unsigned int helmet_texture;
    unsigned int helmet_normal_map;
    unsigned int helmet_specular_map;
    unsigned int rider_texture;
    unsigned int rider_normal_map;
    unsigned int rider_specular_map;
    mesh* side_plates_model;
    mesh* front_plate_model;
    mesh* rider_plate_model;
    unsigned int number_plate_texture;
    // The texture names finally loaded, fallbacks included (interned); read back by the
    // accessors for the engine sound and the rider info.
    const char* bike_texture_file;
    const char* wheel_texture_file;
    const char* rider_texture_file;
    const char* helmet_texture_file;

    char number[rider_number_size];
    int slot;
    int last_contact_tick; // -1 = none
    int mishap;            // 0 none, 1 crash or stop, 2 noted by the gate tracker
    float land_damping;
    int bail_timer; // ticks left of the running bail; 0 or below = none
    int bail_count;
    crash_point crash_points[2];  // left and right foot while a bail runs
    float rider_velocities[4][3]; // by race_tick & 3
    int finished;
    float contact_counter;
    float steer_assist;     // 0..1
    float presence;         // the physics runs only above 0.25
    int first_contact_tick; // -1 = none
    wheel_mark wheel_marks[rider_wheel_marks];
    int wheel_mark_read;
    int wheel_mark_write;
    unsigned char options;  // rider_option_bits
    unsigned char options2; // option2_arcade_physics
};

// A rider of the named model in slot; null texture names take the bike's defaults. A model no
// row has falls back to a row of its kind. Never fails.
rider_state* create_rider_state(const char* model_name, int slot, const char* number,
    const char* rider_texture, const char* helmet_texture, const char* bike_texture,
    const char* wheel_texture);
void free_rider_state(rider_state* rider);
void set_rider_defaults(rider_state* rider);
// Back to the rest pose; controls, progress and crash state cleared.
void reset_rider_state(rider_state* rider);
void move_rider(rider_state* rider, float dx, float dy, float dz);
void build_wheel_mass(dBodyID wheel, const wheel_info* wheel_group);

void set_rider_present(rider_state* rider);
void set_rider_absent(rider_state* rider);
void toggle_rider_presence(rider_state* rider);
// One tick of fading out.
void fade_rider_presence(rider_state* rider);
int is_rider_present(const rider_state* rider);

// The body's lean about its heading, radians.
float body_tilt_angle(dBodyID body);

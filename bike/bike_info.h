// The built-in table of stock bike models: geometry, masses, setup ranges, gearing, torque curves,
// rider pose points and asset names. Every rider copies its row; the menus read the readouts.
#pragma once

// Number of points of each torque curve: 0, 500, 1000 ... 24500 rpm.
constexpr int torque_curve_points = 50;
constexpr float torque_curve_step_rpm = 500;
// Gears 0..highest_gear; a model with fewer has a ratio <= 0 in the gears it lacks.
constexpr int highest_gear = 5;

struct wheel_info {
    float centre[3];
    float torus_radius;
    float tube_radius;
    float rim_mass;
    float hub_radius;
    float hub_mass;
};

// Coordinates: x right, y up, z backwards (the front wheel has the smaller z), feet; masses in slugs.
struct bike_info {
    const char* name;
    const char* engine_class;
    wheel_info front_wheel;
    wheel_info rear_wheel;
    float frame_centre[3];
    float frame_mass;
    float frame_box[3];
    float steering_head[3];
    float swingarm_centre[3];
    float swingarm_pivot[3];
    float fork_lower_centre[3];
    float fork_leg_spacing;
    float fork_length;
    float fork_mass;
    float fork_spring_range[2];
    float fork_preload_range[2];
    float fork_oil_range[2];
    float fork_compression_default;
    float fork_rebound_default;
    float fork_travel;
    float swingarm_mass;
    float shock_spring_range[2];
    float shock_preload_range[2];
    float shock_compression_default;
    float shock_rebound_default;
    float swingarm_travel;
    float shock_ratio_extended;
    float shock_ratio_compressed;
    float primary_ratio;
    float countershaft_teeth;
    float rear_sprocket_teeth;
    float gear_ratios[highest_gear + 1];
    float engine_inertia;
    float drivetrain_stiffness;
    float drivetrain_damping;
    float closed_torque[torque_curve_points];
    float open_torque[torque_curve_points];
    float shift_down_rpm;
    float shift_up_rpm;
    float rev_limit_rpm;
    float rider_slide_direction[3];
    float rider_centre[3];
    float rider_slide_range[2];
    float rider_mass;
    const char* frame_model;
    const char* frame_shape;
    const char* bike_texture;
    const char* fork_upper_model;
    const char* fork_upper_shape;
    const char* fork_lower_model;
    const char* fork_lower_shape;
    const char* swingarm_model;
    const char* swingarm_shape;
    const char* front_wheel_model;
    const char* front_wheel_shape;
    const char* rear_wheel_model;
    const char* rear_wheel_shape;
    const char* wheel_texture;
    const char* rider_head_model;
    const char* helmet_texture;
    const char* rider_body_model;
    const char* rider_body_fp_model;
    const char* rider_shape;
    const char* rider_texture;
    const char* side_plates_model;
    const char* front_plate_model;
    const char* rider_plate_model;
    float head_point[3];
    float shoulders[2][3];
    float hips[2][3];
    float grips[2][3];
    float footpegs[2][3];
    float limb_lengths[4];
    const float (*reference_pose)[3];
};

constexpr int bike_info_count = 45;

// The rows in table order, ended by a null entry.
extern const bike_info* const* const bike_info_table;

// The first row named exactly model_name (case matters), else null.
const bike_info* find_bike_info(const char* model_name);

// Setup readouts for the menus; setting is clamped to 0..1.
float bike_info_fork_spring_rate(const bike_info* bike, float setting);  // kg/mm
float bike_info_fork_preload(const bike_info* bike, float setting);      // mm
float bike_info_fork_oil_level(const bike_info* bike, float setting);    // mm
float bike_info_shock_spring_rate(const bike_info* bike, float setting); // kg/mm
float bike_info_shock_preload(const bike_info* bike, float setting);     // mm
float bike_info_countershaft_teeth(const bike_info* bike);
float bike_info_rear_sprocket_teeth(const bike_info* bike);

// The bike setup's setting records: the stock bike and its graphics, the rider's name and
// number, and the tuning that apply_bike_setup hands to a rider's bike. The setup pages edit
// them; setup files and the configuration fill them (race/bike_setup.h).
#pragma once
#include "race/setting_records.h"

// The Bike choice's entries, in the choice's order, with the file-name prefix of each model's
// graphics variants.
struct bike_model_entry {
    const char* model;
    const char* graphics_prefix;
};
constexpr int bike_model_count = 45;
extern const bike_model_entry bike_models[bike_model_count];

extern choice_widget bike_choice; // the stock models
extern text_field_widget rider_name_field;
extern text_field_widget rider_number_field; // typed in overwrite mode
// Texture variants, listed from the game data; entry 0 is "default".
extern choice_widget rider_texture_choice; // "Riding Gear"
extern choice_widget head_texture_choice;  // "Helmet"
extern choice_widget bike_texture_choice;  // "Bike Graphics", for the chosen model
extern choice_widget wheel_texture_choice; // "Wheel Graphics"

// Stability sets the fifteen sliders after it at once (apply_stability_level).
extern slider_widget stability_slider;
extern slider_widget leveling_slider;
extern slider_widget roll_damping_slider;
extern slider_widget roll_limit_angle_slider; // degrees
extern slider_widget roll_limit_factor_slider;
extern slider_widget steering_damping_slider;
extern slider_widget steering_strength_slider;
extern slider_widget max_steering_force_slider;
extern slider_widget direct_steering_slider;
extern slider_widget slow_damping_speed_slider;
extern slider_widget slow_damping_factor_slider;
extern slider_widget land_damping_falloff_slider;
extern slider_widget land_damping_factor_slider;
extern slider_widget full_lock_speed_slider;
extern slider_widget restricted_lock_speed_slider;
extern slider_widget restricted_lock_slider; // degrees

extern choice_widget arcade_choice;
extern choice_widget front_brake_choice; // "Normal", "Antilock"
extern choice_widget rear_brake_choice;
extern choice_widget stop_wheelies_choice; // "No", "Yes", "Front Only"
extern choice_widget auto_shift_choice;
extern choice_widget auto_dab_choice;
extern choice_widget auto_align_choice;
extern choice_widget sticky_dab_choice;       // read by the control mapping
extern choice_widget reverse_steering_choice; // read by the control mapping
extern choice_widget lean_indicator_choice;   // read by the HUD

extern slider_widget auto_clutch_rpms_slider;
extern slider_widget brake_torque_slider; // front
extern slider_widget rear_brake_torque_slider;
extern slider_widget max_dab_speed_slider;  // miles per hour
extern slider_widget front_sprocket_slider; // teeth from stock, -2..2
extern slider_widget rear_sprocket_slider;
extern slider_widget fork_compression_slider; // the suspension sliders are 0..100
extern slider_widget fork_rebound_slider;
extern slider_widget fork_spring_rate_slider;
extern slider_widget fork_preload_slider;
extern slider_widget fork_oil_level_slider;
extern slider_widget shock_compression_slider;
extern slider_widget shock_rebound_slider;
extern slider_widget shock_spring_rate_slider;
extern slider_widget shock_preload_slider;
extern slider_widget rider_yspring_slider;
extern slider_widget rider_ydamping_slider;
extern slider_widget rider_zspring_slider;
extern slider_widget rider_zdamping_slider;
extern slider_widget rider_mass_distribution_slider;

// Lists the four graphics choices from the game data (start-up): Riding Gear, Helmet and Wheel
// Graphics by their prefixes, Bike Graphics for the chosen model.
void list_graphics_variants();
// Lists Bike Graphics again for the chosen model, its current entry "default".
void list_bike_graphics();
// The "@" file name of a graphics choice's current entry; null for "default".
const char* chosen_texture_file(const choice_widget* choice);

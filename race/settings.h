// The setting records that start-up, the frame loop and the race restart read, with their
// defaults, and the few plain settings beside them. The configuration file fills them; the
// menu pages show and change them.
#pragma once
#include "race/setting_records.h"

// Entry names shared by several choices.
enum { choice_no = 0, choice_yes = 1 };

// Graphics.
extern slider_widget ground_detail_slider;         // "Ground Geometric Detail", 0-100
extern slider_widget ground_texture_detail_slider; // "Ground Texture Levels", 0-10
extern choice_widget ground_texture_dim_choice;    // "32x32" .. "1024x1024"
extern choice_widget ground_mipmaps_choice;
extern choice_widget texture_compress_choice; // "No", "Yes", "Always"
extern choice_widget render_texture_choice;   // "Software" .. "Shaders/Direct"
extern choice_widget use_shader_choice;
extern slider_widget roost_density_slider; // 0-1000
extern choice_widget lens_flare_choice;
extern choice_widget reflections_choice;
extern slider_widget model_detail_slider;         // "Model Geometric Detail", 0-100
extern slider_widget model_texture_detail_slider; // 0-10
extern choice_widget video_mode_choice;           // names built at start-up
enum { video_mode_fullscreen = 0, video_mode_windowed = 1 };

// Views and sound.
extern choice_widget rigid_camera_choice;
extern slider_widget fov_slider; // degrees
extern slider_widget third_person_height_slider;
extern slider_widget third_person_distance_slider;
extern slider_widget volume_slider;      // 0-10
extern slider_widget comp_volume_slider; // "Competitor Volume", 0-10

// The race.
extern choice_widget track_choice; // the display names of the tracks found at start-up
extern choice_widget record_demo_choice;
extern choice_widget robot_skill_choice; // "Novice", "Amateur", "Expert"
extern slider_widget minutes_slider;
extern slider_widget laps_slider;
extern choice_widget time_trial_abort_choice; // "Backing Up Aborts Attempt"

// The rider and the control mapping.
extern choice_widget bike_choice; // the stock models, in the bike table's order
extern text_field_widget rider_name_field;
extern text_field_widget rider_number_field;
extern choice_widget sticky_dab_choice;
extern choice_widget reverse_steering_choice;

// Key bindings: the twelve riding controls, then the eight that act on presses only.
extern key_binding throttle_binding;
extern key_binding front_brake_binding;
extern key_binding rear_brake_binding;
extern key_binding left_binding;
extern key_binding right_binding;
extern key_binding clutch_binding;
extern key_binding upshift_binding;
extern key_binding downshift_binding;
extern key_binding sit_dab_binding;
extern key_binding back_up_binding;
extern key_binding lean_forward_binding;
extern key_binding lean_backward_binding;
extern key_binding pause_binding;
extern key_binding step_binding;
extern key_binding rewind_binding;
extern key_binding skip_binding;
extern key_binding previous_bike_binding;
extern key_binding next_bike_binding;
extern key_binding chat_binding;
extern key_binding screenshot_binding;

// Plain settings of the configuration file.
extern int window_xres; // window size when windowed
extern int window_yres;
extern int draw_fps; // lines of the statistics overlay, on when not 0
extern int draw_time;
extern int draw_ping;
extern int draw_render_stats;
extern int spy_mode;                      // Previous/Next Bike may leave the own rider
extern const char* configured_track_name; // a track folder

// Fills the Bike choice's names from the bike table (once, before any reader sets it).
void list_bike_models();

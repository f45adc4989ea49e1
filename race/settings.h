// The setting records that start-up, the frame loop and the race restart read, with their
// defaults, and the few plain settings beside them. The configuration file fills them; the
// menu pages show and change them.
#pragma once
#include "race/setting_records.h"
#include "race/setup_settings.h"

#include <array>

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
// Read from the configuration only: "No" makes the rendering method Hardware/Copy.
extern choice_widget use_fbo_choice;

// Views and sound.
extern choice_widget hide_rider_choice; // "Hide 1st Person Rider"
extern choice_widget rigid_camera_choice;
extern slider_widget first_person_height_slider;
extern slider_widget first_person_angle_slider; // degrees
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
extern slider_widget ghost_fade_distance_slider;
extern choice_widget playback_mode_choice; // "Playback Only", "Race Against"
// "Gate 1" to "Gate 40" of the New Race page; the current entry is the gate's lineup code.
constexpr int gate_choice_count = 40;
extern std::array<choice_widget, gate_choice_count> gate_choices;

// Multiplayer.
extern text_field_widget server_name_field; // "Server"
// Earlier server addresses, newest first; empty entries are "".
constexpr int server_history_count = 16;
constexpr int server_history_size = 128; // 127 characters, the Server field's capacity
extern char server_name_history[server_history_count][server_history_size];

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
extern int billboard_optimize_lookahead;
extern int demo_backups; // numbered backups kept of the recorded demo

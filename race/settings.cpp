// The setting records' defaults.
#include "race/settings.h"

#include <array>

namespace {

// Defines the setting records, whose initial values are the defaults in force until a reader or a
// menu changes them in place. Choices point at the name tables here, and the position of an entry
// in its table is the number kept in current. Records with null names and a count of 0 get their
// lists at start-up. The forty gate records are computed by a constexpr function instead of being
// written out.
const char* const texture_dims[] = {"32x32", "64x64", "128x128", "256x256", "512x512", "1024x1024"};
// For a choice kept in a settings file these words are also the stored form: write_setting_line
// writes the entry and set_choice_by_name compares it exactly. After rewording one, a file with
// the old word no longer matches and the choice keeps its current value.
const char* const compress_modes[] = {"No", "Yes", "Always"};
// Order matters, since current is an index: Software is 0, Hardware/Copy 1 and Shaders/Direct 4.
// An entry inserted in the middle shifts the meaning of the later numbers.
const char* const render_methods[] = {
    "Software", "Hardware/Copy", "Hardware/Direct", "Shaders/Copy", "Shaders/Direct"};
const char* const skills[] = {"Novice", "Amateur", "Expert"};
const char* const playback_modes[] = {"Playback Only", "Race Against"};
// The position is the lineup code of the gate: 0 empty, 1 the player, 2 a robot.
constexpr const char* gate_entries[] = {
    "Empty", "Human", "Robot", "Robot (2 stroke)", "Robot (4 stroke)"};
// With fewer labels than gate_choice_count the remaining entries would be null without a compile
// error.
constexpr const char* gate_labels[gate_choice_count] = {"Gate 1", "Gate 2", "Gate 3", "Gate 4",
    "Gate 5", "Gate 6", "Gate 7", "Gate 8", "Gate 9", "Gate 10", "Gate 11", "Gate 12", "Gate 13",
    "Gate 14", "Gate 15", "Gate 16", "Gate 17", "Gate 18", "Gate 19", "Gate 20", "Gate 21",
    "Gate 22", "Gate 23", "Gate 24", "Gate 25", "Gate 26", "Gate 27", "Gate 28", "Gate 29",
    "Gate 30", "Gate 31", "Gate 32", "Gate 33", "Gate 34", "Gate 35", "Gate 36", "Gate 37",
    "Gate 38", "Gate 39", "Gate 40"};
// 128 bytes are the 127 characters of server_name_field's capacity and the terminator; change both
// together.
char server_name[128] = "localhost";

constexpr choice_widget gate_choice(int gate, int code)
{
    // 5 is the number of gate_entries and has to follow that table.
    return {gate_labels[gate], gate_entries, 5, code, {}};
}

// Gates 18 to 23: the player at Gate 20 among five robots.
constexpr std::array<choice_widget, gate_choice_count> default_gates()
{
    std::array<choice_widget, gate_choice_count> gates{};
    // Index i is Gate i + 1, so 17 to 22 are Gates 18 to 23. Index 19 lies inside that range and
    // must be tested first: it gets code 1, the other five get 2 and the rest 0.
    for (int i = 0; i < gate_choice_count; i++)
        gates[i] = gate_choice(i, i == 19 ? 1 : i >= 17 && i <= 22 ? 2 : 0);
    return gates;
}

} // namespace

slider_widget ground_detail_slider = make_slider("Ground Geometric Detail", 70, 1, 0, 100);
slider_widget ground_texture_detail_slider = make_slider("Ground Texture Levels", 9, 1, 0, 10);
// The count 6 must match texture_dims, because it bounds the name search; the default 1 selects
// "64x64".
choice_widget ground_texture_dim_choice = {"Ground Texture Resolution", texture_dims, 6, 1, {}};
choice_widget ground_mipmaps_choice = yes_no_choice("Enable Ground Mipmaps", choice_yes);
choice_widget texture_compress_choice = {"Compress Textures", compress_modes, 3, 0, {}};
choice_widget render_texture_choice = {"Terrain Rendering Method", render_methods, 5, 0, {}};
choice_widget use_shader_choice = yes_no_choice("Use Shader Programs", choice_yes);
slider_widget roost_density_slider = make_slider("Roost Density", 1000, 10, 0, 1000);
choice_widget lens_flare_choice = yes_no_choice("Enable Lens Flares", choice_yes);
choice_widget reflections_choice = yes_no_choice("Enable Reflections", choice_yes);
slider_widget model_detail_slider = make_slider("Model Geometric Detail", 50, 1, 0, 100);
slider_widget model_texture_detail_slider = make_slider("Model Texture Detail", 9, 1, 0, 10);
// While names is null, set_choice_by_name refuses any text and write_setting_line writes nothing,
// so the list has to exist before this setting can be read by name.
choice_widget video_mode_choice = {"Video Mode", nullptr, 0, video_mode_fullscreen, {}};
choice_widget use_fbo_choice = yes_no_choice("Use Framebuffer Objects", choice_yes);

choice_widget hide_rider_choice = yes_no_choice("Hide 1st Person Rider", choice_no);
choice_widget rigid_camera_choice = yes_no_choice("Rigid 3rd person camera", choice_no);
// The step is 1/32, which binary floating point holds exactly, so 32 steps from 0 land on 1
// without rounding error.
slider_widget first_person_height_slider = make_slider("1st Person Height", 0, 0.03125, 0, 1);
slider_widget first_person_angle_slider = make_slider("1st Person Angle", 0, 1, 0, 40);
slider_widget fov_slider = make_slider("Field Of View", 110, 1, 10, 170);
slider_widget third_person_height_slider = make_slider("3rd Person Height", 5, 1, 0, 20);
slider_widget third_person_distance_slider = make_slider("3rd Person Distance", 10, 1, 5, 40);
slider_widget volume_slider = make_slider("Volume", 10, 1, 0, 10);
slider_widget comp_volume_slider = make_slider("Competitor Volume", 8, 1, 0, 10);

choice_widget track_choice = {"Track", nullptr, 0, 0, {}};
choice_widget record_demo_choice = yes_no_choice("Record Demo", choice_no);
choice_widget robot_skill_choice = {"Robot Skill", skills, 3, 0, {}};
slider_widget minutes_slider = make_slider("Minutes", 0, 1, 0, 60);
slider_widget laps_slider = make_slider("Laps", 5, 1, 0, 50);
choice_widget time_trial_abort_choice = yes_no_choice("Backing Up Aborts Attempt", choice_yes);
slider_widget ghost_fade_distance_slider = make_slider("Ghost Fade Distance", 10, 1, 0, 40);
choice_widget playback_mode_choice = {"Playback Mode", playback_modes, 2, 0, {}};
std::array<choice_widget, gate_choice_count> gate_choices = default_gates();

// 127 is the capacity without the terminator; the cursor starts at 0 and typing starts in insert
// mode.
text_field_widget server_name_field = {"Server", 127, server_name, 0, 1, {}};
char server_name_history[server_history_count][server_history_size] = {};

// make_binding stores the name twice, as key_name and as default_key, so the default survives when
// parse_axis_pair replaces the binding. key_code stays 0 until the name is resolved at start-up.
key_binding throttle_binding = make_binding("Throttle", "x");
key_binding front_brake_binding = make_binding("Front Brake", "c");
key_binding rear_brake_binding = make_binding("Rear Brake", "v");
key_binding left_binding = make_binding("Left", "left");
key_binding right_binding = make_binding("Right", "right");
key_binding clutch_binding = make_binding("Clutch", "z");
key_binding upshift_binding = make_binding("Upshift", "up");
key_binding downshift_binding = make_binding("Downshift", "down");
key_binding sit_dab_binding = make_binding("Sit/Dab", "right ctrl");
key_binding back_up_binding = make_binding("Back up", "b");
key_binding lean_forward_binding = make_binding("Lean Forward", "n");
key_binding lean_backward_binding = make_binding("Lean Backward", "m");
key_binding pause_binding = make_binding("Pause", "pause");
key_binding step_binding = make_binding("Step", ".");
// The escaped literal is a single backslash, the name of the key.
key_binding rewind_binding = make_binding("Rewind", "\\");
key_binding skip_binding = make_binding("Skip", "/");
key_binding previous_bike_binding = make_binding("Previous Bike", "[");
key_binding next_bike_binding = make_binding("Next Bike", "]");
key_binding chat_binding = make_binding("Chat", "t");
key_binding screenshot_binding = make_binding("Screenshot", "s");

int window_xres = 640;
int window_yres = 480;
int draw_fps = 0;
int draw_time = 0;
int draw_ping = 1;
int draw_render_stats = 0;
int spy_mode = 0;
// Points at a string literal, so a new track is set by replacing the pointer, not by writing
// through it.
const char* configured_track_name = "tracks/riverside";
int billboard_optimize_lookahead = 8;
int demo_backups = 0;

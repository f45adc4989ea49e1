// The setting records' defaults.
#include "race/settings.h"

#include "bike/bike_info.h"

namespace {

const char* const no_yes[] = {"No", "Yes"};
const char* const texture_dims[] = {"32x32", "64x64", "128x128", "256x256", "512x512", "1024x1024"};
const char* const compress_modes[] = {"No", "Yes", "Always"};
const char* const render_methods[] = {
    "Software", "Hardware/Copy", "Hardware/Direct", "Shaders/Copy", "Shaders/Direct"};
const char* const skills[] = {"Novice", "Amateur", "Expert"};
const char* const only_default[] = {"default"};

const char* bike_names[bike_info_count];
char rider_name[64] = "Rider";
char rider_number[4] = "999";

constexpr choice_widget yes_no_choice(const char* label, int current)
{
    return {label, no_yes, 2, current, {}};
}

constexpr slider_widget slider(const char* label, double value, double step, double min, double max)
{
    return {label, value, step, min, max, {}};
}

constexpr key_binding key(const char* label, const char* name)
{
    return {label, name, 0, nullptr, nullptr, 0.0f, 1.0f, {}};
}

} // namespace

slider_widget ground_detail_slider = slider("Ground Geometric Detail", 70, 1, 0, 100);
slider_widget ground_texture_detail_slider = slider("Ground Texture Levels", 9, 1, 0, 10);
choice_widget ground_texture_dim_choice = {"Ground Texture Resolution", texture_dims, 6, 1, {}};
choice_widget ground_mipmaps_choice = yes_no_choice("Enable Ground Mipmaps", choice_yes);
choice_widget texture_compress_choice = {"Compress Textures", compress_modes, 3, 0, {}};
choice_widget render_texture_choice = {"Terrain Rendering Method", render_methods, 5, 0, {}};
choice_widget use_shader_choice = yes_no_choice("Use Shader Programs", choice_yes);
slider_widget roost_density_slider = slider("Roost Density", 1000, 10, 0, 1000);
choice_widget lens_flare_choice = yes_no_choice("Enable Lens Flares", choice_yes);
choice_widget reflections_choice = yes_no_choice("Enable Reflections", choice_yes);
slider_widget model_detail_slider = slider("Model Geometric Detail", 50, 1, 0, 100);
slider_widget model_texture_detail_slider = slider("Model Texture Detail", 9, 1, 0, 10);
choice_widget video_mode_choice = {"Video Mode", nullptr, 0, video_mode_fullscreen, {}};

choice_widget rigid_camera_choice = yes_no_choice("Rigid 3rd person camera", choice_no);
slider_widget fov_slider = slider("Field Of View", 110, 1, 10, 170);
slider_widget third_person_height_slider = slider("3rd Person Height", 5, 1, 0, 20);
slider_widget third_person_distance_slider = slider("3rd Person Distance", 10, 1, 5, 40);
slider_widget volume_slider = slider("Volume", 10, 1, 0, 10);
slider_widget comp_volume_slider = slider("Competitor Volume", 8, 1, 0, 10);

choice_widget track_choice = {"Track", nullptr, 0, 0, {}};
choice_widget record_demo_choice = yes_no_choice("Record Demo", choice_no);
choice_widget robot_skill_choice = {"Robot Skill", skills, 3, 0, {}};
slider_widget minutes_slider = slider("Minutes", 0, 1, 0, 60);
slider_widget laps_slider = slider("Laps", 5, 1, 0, 50);
choice_widget time_trial_abort_choice = yes_no_choice("Backing Up Aborts Attempt", choice_yes);

choice_widget bike_choice = {"Bike", bike_names, 0, 0, {}};
text_field_widget rider_name_field = {"Name", 63, rider_name, 0, 1, {}};
text_field_widget rider_number_field = {"Number", 3, rider_number, 0, 0, {}};
choice_widget sticky_dab_choice = yes_no_choice("Sticky Sit/Dab", choice_no);
choice_widget reverse_steering_choice = yes_no_choice("Reversed Steering", choice_yes);

key_binding throttle_binding = key("Throttle", "x");
key_binding front_brake_binding = key("Front Brake", "c");
key_binding rear_brake_binding = key("Rear Brake", "v");
key_binding left_binding = key("Left", "left");
key_binding right_binding = key("Right", "right");
key_binding clutch_binding = key("Clutch", "z");
key_binding upshift_binding = key("Upshift", "up");
key_binding downshift_binding = key("Downshift", "down");
key_binding sit_dab_binding = key("Sit/Dab", "right ctrl");
key_binding back_up_binding = key("Back up", "b");
key_binding lean_forward_binding = key("Lean Forward", "n");
key_binding lean_backward_binding = key("Lean Backward", "m");
key_binding pause_binding = key("Pause", "pause");
key_binding step_binding = key("Step", ".");
key_binding rewind_binding = key("Rewind", "\\");
key_binding skip_binding = key("Skip", "/");
key_binding previous_bike_binding = key("Previous Bike", "[");
key_binding next_bike_binding = key("Next Bike", "]");
key_binding chat_binding = key("Chat", "t");
key_binding screenshot_binding = key("Screenshot", "s");

int window_xres = 640;
int window_yres = 480;
int draw_fps = 0;
int draw_time = 0;
int draw_ping = 1;
int draw_render_stats = 0;
int spy_mode = 0;
const char* configured_track_name = "tracks/riverside";

void list_bike_models()
{
    if (bike_choice.count > 0)
        return;
    int count = 0;
    for (const bike_info* const* row = bike_info_table; *row && count < bike_info_count; row++)
        bike_names[count++] = (*row)->name;
    bike_choice.count = count;
    set_choice_by_name(&bike_choice, "450sxf(2013)");
}

// The Graphics/Sound Setup and Advanced Graphics Setup pages: display mode, cameras and volumes,
// the four graphics presets and the twelve detail settings they set.
#pragma once
#include "race/setting_records.h"

// Windowed sizes outside this range are replaced by 640 x 480.
constexpr int min_window_side = 64;
constexpr int max_window_side = 16384;

constexpr int graphics_preset_count = 4; // Compatibility, High FPS, Normal, High Detail
constexpr int graphics_sound_last_row = 16;
constexpr int advanced_graphics_last_row = 12;

extern int (*video_modes)[2]; // width and height of each Video Mode entry, (0, 0) for the first two
extern int display_windowed;  // the display was opened in a window
extern int video_mode_used;   // the Video Mode entry the display opened with

extern widget_rect* const graphics_sound_hits[];
extern widget_rect* const advanced_graphics_hits[];

// Sets the twelve detail settings to the preset's column (start-up applies preset 0).
void apply_graphics_preset(int preset);
// "Current Settings: " and the last preset whose column all twelve equal, else "Custom".
const char* current_preset_name();
// The window size start-up and the graphics page open a window with.
void bound_window_size(int* width, int* height);
// Asks the display for the Video Mode choice's mode: Windowed at the configured size (640 x 480
// outside 64..16384), another entry fullscreen at its size (0 x 0: the desktop's).
void switch_to_selected_mode();
// "Available" or "Not Available" beside the Terrain Rendering Method and Use Shader Programs.
int rendering_method_available();
int shader_programs_available();

void draw_graphics_sound_menu();
void draw_advanced_graphics_menu();
void graphics_menu_key(int code);
void advanced_graphics_menu_key(int code);

// The program's entry: start-up brings every subsystem up in one fixed order, the frame loop
// runs, and shutdown takes everything down again in a fixed order. race/main.cpp only calls
// game_main, so tests run the whole program in their own process too.
#pragma once

struct display_mode;

// Windowed sizes outside this range are replaced by 640 x 480.
constexpr int min_window_side = 64;
constexpr int max_window_side = 16384;

extern int (*video_modes)[2]; // width and height of each Video Mode entry, (0, 0) for the first two

// The process's exit status.
int game_main(int argc, char** argv);

// Begins a frame of game_display, trying every 1/16 s; 0 (logged) when none came after about
// 10 s. The frame begun stays open.
int wait_for_frame();
// Digests the seven generic shape files and sets shape_files_ok (race/net_client.h).
void check_shape_digests();
// Fills the Video Mode choice and video_modes from the platform's display modes.
void build_video_mode_list();
void build_video_mode_list_from(const display_mode* modes);
// The window size start-up and the graphics page open a window with.
void bound_window_size(int* width, int* height);

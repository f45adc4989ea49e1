// The program's entry: start-up brings every subsystem up in one fixed order, the frame loop
// runs, and shutdown takes everything down again in a fixed order. race/main.cpp only calls
// game_main, so tests run the whole program in their own process too.
#pragma once

struct display_mode;

// The process's exit status.
int game_main(int argc, char** argv);

// Points every hook through which a lower folder calls up at its real function: the realign
// assist's line target and finish, the loading text, the editor's set-up on a track load, the
// console commands. The first step of start-up; test fixtures that need the real functions call
// it too.
void set_up_hooks();

// Begins a frame of game_display, trying every 1/16 s; 0 (logged) when none came after about
// 10 s. The frame begun stays open.
int wait_for_frame();
// Digests the seven generic shape files and sets shape_files_ok (race/net_client.h).
void check_shape_digests();
// Fills the Video Mode choice and video_modes (presentation/graphics_menus.h) from the platform's
// display modes.
void build_video_mode_list();
void build_video_mode_list_from(const display_mode* modes);

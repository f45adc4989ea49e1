// The command line: long options that set start-up choices, debugging aids and capture modes,
// and at most one demo file to play. Parsed once at start-up, after the configuration, so an
// option overrides the configured value. Its values that no setting record holds are here.
#pragma once

// What the options set that lives for the whole run.
struct launch_options {
    int colour_bits;          // --depth
    int depth_bits;           // --zdepth
    int no_sound;             // --nosound
    int warp;                 // --warp: a frame advances 100 ticks, races restart when won
    int show_pause;           // 0 with --hidden-pause
    int show_hud;             // 0 with --hidden-hud
    int gl_finish;            // --glfinish
    float lock_fps;           // --lock-fps; acts offline when above 0
    const char* record_audio; // --record-audio file, or null
    int record_video;         // --record-video: frames to standard output
    float chase_centre[3];    // the orbit view's point in the frame body
    int fugly;                // --fugly: flat shading, no sky box
    int accurate_skip;        // --accurate-skip: demo seeking replays every tick
    int print_orientation;    // --print-orientation: the first-person camera prints its axes
    int practice;             // --practice: robots ride the "tester" personality
    int lineup_rotation;      // --rotate-lineup: the New Race page's start-gate rotation
    const char* track_name;   // --track: the current track name, or null
    const char* demo_file;    // the positional argument, or null
};

extern launch_options launch;

// The values before any option: start-up sets them at its first step.
void reset_launch_options();

// -1 to go on; else the status main ends with: 1 after writing the error to standard error,
// 0 after --open-home. args are the arguments after the program name.
int parse_command_line(int count, const char* const* args);

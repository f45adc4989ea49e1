// The frame loop: each pass draws one frame for the current view, feeds the engine sounds,
// works out how much simulated time the frame advances and runs that many fixed ticks. Each
// tick dispatches the input events that belong to it, hands the bound control values to the
// watched local rider and runs the world step. A pass and a tick are functions of their own.
#pragma once

struct input_axis;
struct key_binding;
struct stream;

enum {
    view_riding = 0,
    view_body = 1, // never entered
    view_editor = 2,
    view_orbit = 3,
    view_camera = 4,
    view_loading = 5, // no track loaded
};

// The control values summed afresh each tick from the riding bindings.
enum {
    control_steer,
    control_throttle,
    control_front_brake,
    control_rear_brake,
    control_shift,
    control_clutch,
    control_sit_dab,
    control_back_up,
    control_lean,
    control_count,
};

// One riding binding: it adds sign x value to its control every tick.
struct control_binding {
    key_binding* binding;
    int control;
    float sign;
    float value; // 0..1: 1 while its key is held, or the axis reading
};

constexpr int riding_binding_count = 12;
extern control_binding riding_bindings[riding_binding_count];

// The loop's clock: wall times are get_time's seconds; simulated and target time count from
// the loop's start.
struct loop_clock_state {
    double simulated;
    double target;
    double frame_start; // wall time at which the frame began
    double last_wall;   // the last wall time read
};

extern int view_mode;
extern int paused;
extern float control_values[control_count];
extern loop_clock_state loop_clock;
extern int frame_time_histogram[8];
extern float free_camera_speed;     // ft/s
extern int left_button_held;        // the select button ("cursor-left") is down
extern input_axis* pointer_axes[2]; // "cursor-x" and "cursor-y"; null when not opened
extern stream* audio_capture;       // --record-audio's file; null when it did not open
extern int sticky_sit_dab;          // the Sticky Sit/Dab latch
extern float previous_sit_dab;      // the sit/dab control value of the last tick

// --record-audio's file failed (error is its errno) at what ("Audio not recorded", "Audio
// recording stopped"): it is closed, and one console line names the file, why and where.
void give_up_audio_capture(const char* what, int error);
// Looks up the bindings' key codes and opens their axes, the pointer axes and the menu keys,
// on game_display; and closes the axes again.
void open_loop_input();
void close_loop_input();
// Puts the loop state at its start values and takes the clock origin.
void start_frame_loop();
// Passes until quit_requested is set or a frame cannot be presented.
void run_frame_loop();
// One pass; 0 when the loop ends.
int run_frame_pass();
// Draws the frame of the current view (the video stream reads it back before the loop's texts
// and the menu go over it) and shows it; 0 when it could not be shown.
int draw_frame();
// Sleeps as the pacing rules ask and returns the frame's advance in seconds.
double pace_frame();
void run_tick();
void dispatch_event(int code, int pressed);

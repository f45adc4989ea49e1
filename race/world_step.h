// The world step: one tick of the race. It makes every contact joint of the tick, steps the ODE
// world once, runs each rider's own step, swings the start gates and advances race_tick. The
// frame loop calls it once per tick and once per Step press while paused.
#pragma once
#include "terrain/timing_gates.h"

struct rider_state;

// The local rider's false-start penalty (0 = none) and its frame position at the restart.
extern int false_start_ticks;
extern float start_frame_position[3];
// Per start place: 1 up, 0 down.
extern float start_gate_lift[max_start_positions];
extern int time_trial_active;
extern int best_lap_ticks; // 0 = none
extern int last_lap_ticks;
// Seconds spent so far in the contacts, in the wheel effects and the ODE step, and in the ruts
// and the riders' own steps, for the world tick benchmark.
extern double world_step_split[3];

// The gate detector's place in the step, after each counted rider's own step:
// track_gate_progress, or a test's own that passes gates by hand; null counts no gates.
extern void (*gate_detector)(rider_state* rider);

void step_world();
// The world step's worker threads, made with the physics world: the platform option
// physics-threads, else the machine's cores less one (at most 16); 1 steps on this thread
// alone. The count is logged.
void start_physics_threads();
// Joins the worker threads and frees what their contact passes kept from tick to tick.
void stop_physics_threads();
// Every start gate up, as a race begins; the touches of the last race are forgotten.
void raise_start_gates();
// Every start gate down and flat, for a race that starts long after any drop (a time trial).
// The world step does the same when the clock has jumped past the gates' fall.
void lay_start_gates_down();

// heap_sort order of rider pointers by frame speed, the fastest first.
int compare_rider_speed(const void* a, const void* b);
// Online: 1 when the rider took longer to reach gate g than the reference rider did, scaled
// and with the server's bias, so it is taken to be off the course.
int is_off_course_at_gate(const rider_state* rider, int g);
// 1 when the slot's rider is left out of the drawing and its engine sound silenced.
int should_skip_history_rider(int slot);

// The learnt racing lines per lap segment and the robots' planned routes: the slots, their score,
// the choice of a line to evict and the thinning of crowded blocks. Created for the course after
// each track load, released when the track is freed; the line files (line_files.h) fill it.
#pragma once

struct line_sample;

constexpr int line_slots_per_segment = 45;
// Times of a slot that has never been run.
constexpr int untimed_line = 1000000;
// Ticks a fail costs in a line's score: 5 s.
constexpr int line_fail_ticks = 640;

struct line_slot {
    line_sample* samples; // owned; null when empty
    int count;            // 0 marks an empty slot
    int own_time;         // ticks over the line's own segment
    int two_segment_time; // ticks to the end of the following segment
    int tests;
    int own_minimum;
    int two_segment_minimum;
    int own_sum;
    int two_segment_sum;
    int fails;
    int last_picked; // race tick
    int id;          // 0 when empty
};

// line_slots_per_segment slots per segment, segment after segment; null without gates.
extern line_slot* line_library;
// Three consecutive arrays of one line id per segment, route modes 0, 1 and 2.
extern int* route_tables;
extern int line_segment_count;
// The last line id handed out; every line that enters a slot takes the next one.
extern int line_id_counter;
// Changes whenever a line's samples or statistics do, so what is worked out from the library
// (the robots' chain searches) can be kept until then. Whoever changes a slot increments it.
extern unsigned line_library_generation;

// Empty slots and route tables for that many segments; running out of memory is fatal.
void create_line_library(int segments);
void free_line_library();
// After a track load: a course read from the timing gates gets empty blocks for its segments,
// and ids start again; a track without a course keeps no lines.
void create_course_lines();

// The library block of the segment a rider rides after g scored gates: the first lap's blocks,
// then the normal lap's in turn.
int line_segment_index(int g);
// The first slot of a segment's block.
line_slot* line_block(int segment);
// Frees the samples and restores the empty state; the last-picked tick stays.
void empty_line_slot(line_slot* slot);

// Ticks, lower is better: the average two-segment time of the robots' good runs plus the fail
// share of 5 s, or 5/4 of the recorded two-segment time (plus 5 s after a fail) when untested.
int line_slot_score(const line_slot* slot);
// The slot of the block to evict for a new line, -1 when none may go.
int pick_line_slot(const line_slot* block);
// P and Q lie on different sides of the line through A and B, in the horizontal plane.
bool segments_cross(
    const line_sample& a, const line_sample& b, const line_sample& p, const line_sample& q);

// Thins each crowded first-lap block to 43 or 44 lines.
void prune_line_library();

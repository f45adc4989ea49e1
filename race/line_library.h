// The learnt racing lines per lap segment and the robots' planned routes. Sized and created when a
// track's timing gates are read, released when the track is freed.
#pragma once

struct line_sample;

constexpr int line_slots_per_segment = 45;
// Times of a slot that has never been run.
constexpr int untimed_line = 1000000;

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

// Empty slots and route tables for that many segments; running out of memory is fatal.
void create_line_library(int segments);
void free_line_library();

// Engine sound tables: grids of recorded engine cycles over engine speed (rows) and load
// (columns), read from "SOUNDTABLE" files whose cells name raw 16-bit sample files. Tables and
// samples are cached by file name for the whole run; the engine sound synthesis replays them.
#pragma once

struct sound_table_cell {
    const float* samples; // -1..1
    int sample_length;
    int cycle_count; // recorded engine cycles in the samples, at least 1
    int* remap;      // the cycle to replay for each cycle count, or null
    int remap_count;
    float row_value;    // rpm
    float column_value; // load 0..1
};

struct sound_table {
    sound_table* next;
    const char* name;        // stored at the end of the table's block
    sound_table_cell* cells; // rows x columns, row by row
    int rows;
    int columns;
};

// Tables read from files, newest first.
extern sound_table* sound_tables;
// One row (rpm 0), two columns (load 0 and 1), one recorded cycle of 1024 samples a cell.
extern sound_table default_four_stroke_table;
extern sound_table default_two_stroke_table;

void build_default_sound_tables();
// The table of that name, read on first use; null after console lines on any error.
const sound_table* find_sound_table(const char* name);
// Frees every table read from a file and every cached sample file (shutdown).
void free_sound_tables();

// Demo files: a race recorded as the riders' packed states and played back through the state
// history, as a replay, as opponents or as the time trial's ghost. A text header names the track
// and the riders; version-6 blocks follow, each linked to the one before so that playback can
// walk back; versions 4 and 5 (read only) hold one frame of states per tick.
#pragma once
#include "race/game_state.h"

#include <cstdint>

struct stream;

constexpr int demo_file_version = 6;
constexpr int demo_entry_size = 44;     // ordinal byte, tick, packed state
constexpr int demo_block_head_size = 9; // link, tick, type
constexpr int max_demo_line = 1023;     // header lines, with their "\n"
constexpr int max_demo_header_field = 200;
// The most entries a recorder writes in one block: every slot's whole ring.
constexpr int max_demo_block_entries = rider_slot_count * 128;
// Header numbers and ticks read from a file stay within 0..this, so every tick sum fits an int.
constexpr int demo_tick_limit = 1 << 28;
constexpr int demo_start_tick_default = 1792; // 14 s, for a first line without a start tick

enum { demo_block_states = 1, demo_block_text = 2 };

// The demo being recorded and the demo being played.
struct demo_session {
    stream* recording;               // null when not recording
    uint32_t last_written_length;    // payload length of the last block written
    char keep_as[max_demo_line + 1]; // "@demos/" name the recording moves to when closed; "" none
    int recording_folder;            // the search folder the recording was opened in
    char recording_path[1024];       // its real path
    int recording_cut;               // the last recording did not open, or a failed write cut it
    long long whole_length;          // bytes of the recording up to the end of its last whole block
    int place_said;                  // where the recording went, or why not, was said this race
    stream* playback;                // null when no demo plays
    int version;                     // 4, 5 or 6
    int rider_count;                 // riders listed in the played file
    const char* track_name;          // interned; null without a readable header
    long long header_length;         // bytes
    long long next_block_offset;
    uint32_t last_read_length; // payload length of the last block read
    int read_tick;   // version 6: tick of the last block read; 4 and 5: tick of the next frame
    int first_tick;  // of the first state block read; -1 until then
    int tick_offset; // added to every tick read; the time trial's ghost plays at its own
    const char* file_to_play; // path or "@" name; null: the default file
    int end_shown;            // "End of demo" was posted since the last data read
    int end_tick; // tick of the file's last data once the reader has reached it; -1 until then
};

// One rider of the played file, in header order.
struct demo_rider {
    const char* bike; // interned texts, null for none
    const char* rider_texture;
    const char* bike_texture;
    const char* wheel_texture;
    const char* head_texture;
    char number[4];
    const char* name; // null before version 6
    int slot;         // the slot the restart gave the rider; -1 none
};

extern demo_session demo;
extern demo_rider demo_rider_tables[rider_slot_count];

// The slots a file lists, in ordinal order: offline the local and robot riders; online the
// remote and robot riders, and the local one while racing. Returns the count.
int list_demo_riders(int slots[rider_slot_count]);
// Bytes of a version-4 or -5 state; 0 for other versions.
int demo_state_size(int version);

// Recording: names the file and opens it in the first search folder that takes it, rotating
// the numbered backups in that folder first, and writes its header. Nothing is recorded, with a
// console line saying why, when no folder takes it, when the old recording there cannot be kept,
// or when an earlier folder holds a file of that name, which the next read would find first. A
// recording past the per-user folder says where and why. Each is said once a race (a time trial
// opens one every lap), until place_said is cleared. A backup that exists but cannot move is
// logged.
void open_demo_for_writing();
// Every 4th tick (or when forced) the local and robot riders' states go into the history; every
// 16th tick (or when forced) a block takes what is new. A write that fails (a full disk) stops
// the recording: it is closed, cut back to its last whole block, and "Demo recording stopped:
// ..." is posted; a race without a kept name is kept under a free one ("default-1.zrdemo"), which
// the next race does not overwrite.
void record_demo_block(int forced);
// A text block (a chat line) at race_tick, while recording.
void write_demo_text_block(const char* text, int length);
// Closes the recording and moves it to the keep-as name, in the folder it was recorded in, when
// one is set. When that folder already holds a race of that name, the move fails, or an earlier
// folder holds a file of that name that would be played first, the recording is kept under a free
// name beside it ("race1-1.zrdemo"), and a console line says so. The keep-as name ends here with or without a recording: it is only ever
// set while one is open, and without one the default file is another race's.
void close_demo_recording();
// 1 when the console may name a recording so: no '/', '\' or control characters, no leading
// '.' (which would hide it).
int is_keepable_demo_name(const char* name);
// 1 for the names the recorder itself reuses: "default.zrdemo" and its numbered backups, in any
// letter case, as the game's look-ups take names.
int is_recorders_demo_name(const char* name);

// Opens the file to play (else the time trial's fastlap file, else the default) and reads its
// header; 0, with one console line for a file that is missing or faulty, when it does not play
// (a time trial's missing fast lap says nothing). On success the race's time limit, laps and
// start tick are the file's.
int open_demo_for_playback();
// Stops playback: the stream closed, no demo riders, the history's states of version 5 again.
void close_demo_playback();
// Reads ahead of race_tick into the state history: blocks up to 64 ticks ahead, old frames up
// to 8.
void play_demo_blocks();
// 1 while a demo plays as a replay (every rider history-driven, no time trial) and the race has
// reached the last data read from it: the world stands still there, race clock and all.
int demo_replay_ended();
// Skips forward (seconds above 0) or rewinds playback; only while a demo plays, nothing is
// recorded and every rider is history-driven. A skip stops at the end of the data, and a rewind
// from past it goes back from there.
void seek_demo(double seconds);

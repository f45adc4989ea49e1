// Playing a demo: the file opened and its header read, then each tick the blocks (or, in old
// files, the frames) ahead of race_tick read into the state history of the demo riders' slots.
#include "bike/race_clock.h"
#include "race/demo_files.h"

#include "bike/engine_sound.h"
#include "bike/packed_rider_state.h"
#include "race/demo_header.h"
#include "race/race_order.h"
#include "race/state_history.h"
#include "race/world_step.h"
#include "resources/console.h"
#include "resources/little_endian.h"
#include "resources/stream.h"
#include "terrain/track_loader.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

constexpr int max_blocks_per_call = 128;
constexpr int block_read_ahead = 64; // ticks: half a second
constexpr int frame_read_ahead = 8;
const char* const default_demo = "@demos/default.zrdemo";
const char* const fast_lap_demo = "fastlap.zrdemo";
const char* const end_of_demo = "End of demo";

bool tick_in_range(long long t) { return t >= 0 && t <= demo_tick_limit; }

// Once the riders have run through the data read, the player is told; the ghost of a time trial
// ends with every lap and says nothing.
void show_end_of_demo()
{
    if (demo.end_shown || time_trial_active)
        return;
    demo.end_shown = 1;
    console_print(end_of_demo);
}

bool listed_track(const char* name)
{
    for (int i = 0; i < track_list.count; i++)
        if (strcmp(track_list.folders[i], name) == 0)
            return true;
    return false;
}

void forget_demo_riders()
{
    for (demo_rider& rider : demo_rider_tables)
        rider = {nullptr, nullptr, nullptr, nullptr, nullptr, {}, nullptr, -1};
}

// Passes over count bytes: by a seek to the offset after them where the stream allows one,
// else by reading.
void skip_bytes(stream* in, long long to, long long count)
{
    if (count <= 0 || (to <= 0xffffffffLL && stream_seek(in, uint32_t(to))))
        return;
    unsigned char scrap[1024];
    while (count > 0) {
        int got = stream_read(in, scrap, uint32_t(count < 1024 ? count : 1024));
        if (got <= 0)
            return;
        count -= got;
    }
}

// One type-1 block's entries into the history; a short read ends the block. Returns the bytes
// read.
long long read_state_entries(stream* in, long long length)
{
    long long read = 0;
    for (long long n = 0; n < length / demo_entry_size; n++) {
        unsigned char entry[demo_entry_size];
        int got = stream_read(in, entry, sizeof entry);
        read += got > 0 ? got : 0;
        if (got != int(sizeof entry))
            break;
        int ordinal = entry[0];
        long long tick = (long long)load_u32_le(entry + 1) + demo.tick_offset;
        // Ordinals past the header's riders, riders without a slot and ticks no recorder
        // writes go nowhere.
        if (ordinal >= demo.rider_count || demo_rider_tables[ordinal].slot < 0 ||
            !tick_in_range(tick))
            continue;
        packed_rider_state state;
        memcpy(state.bytes, entry + 5, packed_state_size);
        add_state_to_history(demo_rider_tables[ordinal].slot, &state, int(tick));
    }
    return read;
}

long long show_text_block(stream* in, long long length)
{
    char text[max_demo_line + 1];
    int want = int(length < max_demo_line ? length : max_demo_line);
    int got = want > 0 ? stream_read(in, text, uint32_t(want)) : 0;
    if (got <= 0)
        return 0;
    text[got] = 0;
    console_print_wrapped(text);
    return got;
}

void play_blocks()
{
    stream* in = demo.playback;
    for (int b = 0; b < max_blocks_per_call; b++) {
        if ((long long)demo.read_tick - block_read_ahead > race_tick)
            return;
        unsigned char head[demo_block_head_size];
        if (stream_read(in, head, sizeof head) != int(sizeof head)) {
            // At the end: the next tick tries again from the same place.
            if (demo.next_block_offset <= 0xffffffffLL)
                stream_seek(in, uint32_t(demo.next_block_offset));
            demo.end_tick = demo.read_tick;
            if (race_tick >= demo.read_tick)
                show_end_of_demo();
            return;
        }
        demo.end_shown = 0;
        demo.end_tick = -1;
        long long length = load_u32_le(head) ^ demo.last_read_length;
        long long tick = load_u32_le(head + 4);
        int type = head[8];
        long long end = demo.next_block_offset + demo_block_head_size + length;
        bool tick_ok = tick_in_range(tick);
        long long read = 0;
        // A state block longer than a recorder writes is passed over whole.
        if (type == demo_block_states && tick_ok && length % demo_entry_size == 0 &&
            length <= (long long)max_demo_block_entries * demo_entry_size) {
            if (demo.first_tick == -1) {
                demo.first_tick = int(tick);
                if (time_trial_active)
                    demo.tick_offset = race_tick - int(tick);
                else
                    race_tick = int(tick);
            }
            read = read_state_entries(in, length);
        } else if (type == demo_block_text && tick_ok) {
            read = show_text_block(in, length);
        }
        skip_bytes(in, end, length - read);
        demo.last_read_length = uint32_t(length);
        demo.next_block_offset = end;
        if (demo.first_tick != -1 && tick_ok)
            demo.read_tick = int(tick) + demo.tick_offset;
    }
}

// Old files: one state per demo rider and tick, the riders taken as the history-driven slots in
// slot order. A rider whose state is missing at the end of the file falls silent.
void play_frames()
{
    if ((long long)demo.read_tick - frame_read_ahead > race_tick)
        return;
    if (demo.first_tick == -1) {
        demo.read_tick = race_tick;
        demo.first_tick = 0;
    }
    int size = demo_state_size(demo.version);
    while ((long long)demo.read_tick <= (long long)race_tick + frame_read_ahead) {
        int left = demo.rider_count;
        for (int s = 0; s < rider_slot_count && left > 0; s++) {
            if (!rider_slots[s] || slot_kind[s] != slot_history_driven)
                continue;
            left--;
            packed_rider_state state = {};
            if (stream_read(demo.playback, state.bytes, uint32_t(size)) == size) {
                add_state_to_history(s, &state, demo.read_tick);
                engine_sounds[s].volume_factor = 1;
                demo.end_shown = 0;
                demo.end_tick = -1;
            } else {
                engine_sounds[s].volume_factor = 0;
                if (demo.end_tick == -1)
                    demo.end_tick = demo.read_tick > 0 ? demo.read_tick - 1 : 0;
                show_end_of_demo();
            }
        }
        unsigned char scrap[packed_state_size];
        for (; left > 0; left--)
            stream_read(demo.playback, scrap, uint32_t(size));
        demo.read_tick++;
    }
}

} // namespace

int demo_state_size(int version)
{
    return version == packed_state_v4 ? packed_state_v4_size : version == 5 ? packed_state_size : 0;
}

int open_demo_for_playback()
{
    demo.track_name = nullptr;
    forget_demo_riders();
    std::string name;
    if (demo.file_to_play)
        name = demo.file_to_play;
    else if (time_trial_active)
        name = std::string("@") + (track_folder ? track_folder : "") + "/" + fast_lap_demo;
    else
        name = default_demo;
    close_demo_playback();
    errno = 0;
    demo.playback = stream_open(name.c_str(), "rb");
    int open_error = errno;
    int time_limit = 0, laps = race_extra_laps, start_tick = 0;
    const char* fault = nullptr;
    if (!demo.playback) {
        // A time trial without a fast lap yet has no ghost: nothing to tell.
        if (!demo.file_to_play && time_trial_active)
            return 0;
        // A real path that is there but does not open (a folder, say) says why.
        bool there = name[0] != '@' && open_error != 0 && open_error != ENOENT;
        fault = there ? strerror(open_error) : "no such file";
    } else if (read_demo_header(demo.playback, &time_limit, &laps, &start_tick, &fault) &&
        !listed_track(demo.track_name)) {
        // A server's track must be listed to be loaded, and so must a file's.
        fault = "its track is not installed";
    }
    if (fault) {
        char line[1024];
        snprintf(line, sizeof line, "Can't play demo %.900s: %s\n", name.c_str(), fault);
        console_print(line);
        demo.track_name = nullptr;
        forget_demo_riders();
        close_demo_playback();
        return 0;
    }
    demo.next_block_offset = demo.header_length;
    demo.last_read_length = 0;
    demo.read_tick = 1;
    demo.first_tick = -1;
    demo.tick_offset = 0;
    demo.end_shown = 0;
    demo.end_tick = -1;
    race_time_ticks = time_limit;
    race_extra_laps = laps;
    race_start_tick = start_tick;
    history_state_version = demo.version;
    return 1;
}

void close_demo_playback()
{
    if (demo.playback)
        stream_close(demo.playback);
    demo.playback = nullptr;
    demo.rider_count = 0;
    history_state_version = history_default_version;
}

void play_demo_blocks()
{
    if (!demo.playback)
        return;
    if (demo.version == demo_file_version)
        play_blocks();
    else
        play_frames();
}

// Recording a demo: the file named and its backups rotated, the header, the state blocks every
// 16 ticks from the state history, text blocks, and the keep-as name when it is closed.
#include "race/demo_files.h"

#include "bike/packed_rider_state.h"
#include "platform/log.h"
#include "platform/regular_file.h"
#include "race/demo_header.h"
#include "race/net_client.h"
#include "race/settings.h"
#include "race/state_history.h"
#include "race/world_step.h"
#include "resources/little_endian.h"
#include "resources/stream.h"
#include "terrain/track_loader.h"
#include "terrain/world_clock.h"

#include <cstdio>
#include <cstring>
#include <string>

demo_session demo = {};
demo_rider demo_rider_tables[rider_slot_count];

namespace {

constexpr int max_demo_backups = 100;
constexpr int state_interval = 4;  // ticks between the states kept of each rider
constexpr int block_interval = 16; // ticks between blocks
const char* const default_demo = "@demos/default.zrdemo";
const char* const last_lap_demo = "lastlap.zrdemo";

void write_block_head(uint32_t length, int type)
{
    unsigned char head[demo_block_head_size];
    store_u32_le(head, length ^ demo.last_written_length);
    store_u32_le(head + 4, uint32_t(race_tick));
    head[8] = (unsigned char)type;
    stream_write(demo.recording, head, sizeof head);
    demo.last_written_length = length;
}

std::string backup_name(int j)
{
    char name[64];
    snprintf(name, sizeof name, "@demos/default%02d.zrdemo", j);
    return name;
}

// Renames one file of search folder i; 0, logged, when the file is there but does not move.
int move_in_folder(const std::string& from, const std::string& to, int i)
{
    std::string from_path = search_folder_path(from.c_str(), i);
    std::string to_path = search_folder_path(to.c_str(), i);
    if (from_path.empty() || find_path_kind(from_path.c_str()) != path_regular_file)
        return 1;
    if (!to_path.empty() && rename_file(from_path.c_str(), to_path.c_str()))
        return 1;
    log_printf("Can't move the demo '%.450s' to '%.450s'\n", from_path.c_str(),
        to_path.empty() ? to.c_str() : to_path.c_str());
    return 0;
}

// In search folder i: default01 to default02 ..., then default to default00; a missing file
// leaves its target. 0 when a file does not move: the rotation stops there, so that no file is
// replaced before it has moved on.
int rotate_backups(int i)
{
    int k = demo_backups < 0              ? 0
        : demo_backups > max_demo_backups ? max_demo_backups
                                          : demo_backups;
    for (int j = k - 2; j >= 0; j--)
        if (!move_in_folder(backup_name(j), backup_name(j + 1), i))
            return 0;
    return k < 1 || move_in_folder(default_demo, backup_name(0), i);
}

// The default recording in the first search folder that takes it, its backups rotated there;
// null when none takes it or the old recording there cannot be kept.
stream* open_default_recording()
{
    for (int i = 0;; i++) {
        std::string path = search_folder_path(default_demo, i);
        if (path.empty() || !rotate_backups(i))
            return nullptr;
        if (stream* s = stream_open(path.c_str(), "wb")) {
            demo.recording_folder = i;
            return s;
        }
    }
}

} // namespace

int list_demo_riders(int slots[rider_slot_count])
{
    bool online = net_client.socket >= 0;
    bool racing = net_client.racing_slot < no_slot;
    int count = 0;
    for (int s = 0; s < rider_slot_count; s++) {
        if (!rider_slots[s])
            continue;
        int kind = slot_kind[s];
        bool listed = kind == slot_robot ||
            (online ? kind == slot_history_driven || (kind == slot_local_human && racing)
                    : kind == slot_local_human);
        if (listed)
            slots[count++] = s;
    }
    return count;
}

void open_demo_for_writing()
{
    if (time_trial_active) {
        std::string name =
            std::string("@") + (track_folder ? track_folder : "") + "/" + last_lap_demo;
        demo.recording = stream_open(name.c_str(), "wb");
    } else {
        demo.recording = open_default_recording();
    }
    if (!demo.recording) {
        log_printf("Can't open a demo file for recording; the race is not recorded\n");
        return;
    }
    int slots[rider_slot_count];
    write_demo_header(demo.recording, slots, list_demo_riders(slots));
    demo.last_written_length = 0;
}

void record_demo_block(int forced)
{
    if (!demo.recording)
        return;
    if (forced || race_tick % state_interval == 0) {
        for (int s = 0; s < rider_slot_count; s++) {
            if (!rider_slots[s] || (slot_kind[s] != slot_local_human && slot_kind[s] != slot_robot))
                continue;
            packed_rider_state state;
            pack_rider_state(rider_slots[s], &state);
            add_state_to_history(s, &state, race_tick);
        }
    }
    if (!forced && race_tick % block_interval != 0)
        return;
    int slots[rider_slot_count];
    int count = list_demo_riders(slots);
    long long entries = 0;
    for (int i = 0; i < count; i++)
        entries += state_history.unsaved[slots[i]];
    if (entries == 0)
        return;
    write_block_head(uint32_t(entries * demo_entry_size), demo_block_states);
    for (int i = 0; i < count; i++) {
        int s = slots[i];
        int head = state_history.head[s];
        for (int back = state_history.unsaved[s] - 1; back >= 0; back--) {
            int p = (head - back + history_length) % history_length;
            unsigned char entry[demo_entry_size];
            entry[0] = (unsigned char)i;
            store_u32_le(entry + 1, uint32_t(state_history.tick[s][p]));
            memcpy(entry + 5, state_history.state[s][p].bytes, packed_state_size);
            stream_write(demo.recording, entry, sizeof entry);
        }
        state_history.unsaved[s] = 0;
    }
    stream_flush(demo.recording);
}

void write_demo_text_block(const char* text, int length)
{
    if (!demo.recording || length < 0)
        return;
    write_block_head(uint32_t(length), demo_block_text);
    stream_write(demo.recording, text, uint32_t(length));
    stream_flush(demo.recording);
}

void close_demo_recording()
{
    if (demo.recording) {
        stream_close(demo.recording);
        demo.recording = nullptr;
        if (demo.keep_as[0])
            move_in_folder(
                default_demo, std::string("@demos/") + demo.keep_as, demo.recording_folder);
    }
    demo.keep_as[0] = 0;
}

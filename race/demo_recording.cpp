// Recording a demo: the file named and its backups rotated, the header, the state blocks every
// 16 ticks from the state history, text blocks, and the keep-as name when it is closed.
#include "bike/race_clock.h"
#include "race/demo_files.h"

#include "bike/packed_rider_state.h"
#include "platform/log.h"
#include "platform/regular_file.h"
#include "race/demo_header.h"
#include "race/net_client.h"
#include "race/settings.h"
#include "race/state_history.h"
#include "race/world_step.h"
#include "resources/console.h"
#include "resources/data_folders.h"
#include "resources/little_endian.h"
#include "resources/stream.h"
#include "resources/whole_file.h"
#include "terrain/track_loader.h"

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <strings.h>
#include <string>
#include <vector>

demo_session demo = {};
demo_rider demo_rider_tables[rider_slot_count];

namespace {

constexpr int max_demo_backups = 100;
constexpr int max_other_kept_names = 99; // "race1-1.zrdemo" to "race1-99.zrdemo"
constexpr int state_interval = 4;        // ticks between the states kept of each rider
constexpr int block_interval = 16;       // ticks between blocks
const char* const default_demo = "@demos/default.zrdemo";
const char* const last_lap_demo = "lastlap.zrdemo";
const char* const demos_folder = "@demos/";
const char demo_suffix[] = ".zrdemo";

std::string folder_of(const std::string& path)
{
    size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

// An earlier folder than the recording's, for the player: only the per-user folder comes
// before the game data.
std::string folder_label(int i)
{
    return i == 0 ? std::string("the per-user folder") : std::string(get_data_folder(i));
}

std::string backup_name(int j)
{
    char name[64];
    snprintf(name, sizeof name, "@demos/default%02d.zrdemo", j);
    return name;
}

// Renames one file of search folder i; 0, logged, when the file is there but does not move,
// errno then saying why.
int move_in_folder(const std::string& from, const std::string& to, int i)
{
    std::string from_path = search_folder_path(from.c_str(), i);
    std::string to_path = search_folder_path(to.c_str(), i);
    if (from_path.empty() || find_path_kind(from_path.c_str()) != path_regular_file)
        return 1;
    errno = EINVAL;
    if (!to_path.empty() && rename_file(from_path.c_str(), to_path.c_str()))
        return 1;
    int error = errno;
    log_printf("Can't move the demo '%.450s' to '%.450s': %s\n", from_path.c_str(),
        to_path.empty() ? to.c_str() : to_path.c_str(), strerror(error));
    errno = error;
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

// The first search folder before folder i that holds name; -1 when none does.
int earlier_holder(const std::string& name, int i)
{
    for (int j = 0; j < i; j++)
        if (search_folder_holds(name.c_str(), j))
            return j;
    return -1;
}

// The recording name in the first search folder that takes it, the default's backups rotated
// there first, with why the first folder did not take it when a later one did; null, with why for
// the player, when none takes it, the old recording there cannot be kept, or an earlier folder
// holds the name: the next read of it would find that older file first.
stream* open_recording(const std::string& name, int rotate, std::string* why)
{
    std::string refusal;
    for (int i = 0;; i++) {
        std::string path = search_folder_path(name.c_str(), i);
        if (path.empty()) {
            *why = refusal.empty() ? "no folder takes it" : refusal;
            return nullptr;
        }
        int older = earlier_holder(name, i);
        if (older >= 0) {
            log_printf(
                "Can't record in %.450s: %.450s\n", folder_of(path).c_str(), refusal.c_str());
            // The player learns both why the first folder refused it and why no later one may
            // take it.
            *why = (refusal.empty() ? "" : refusal + ", and ") + "the older " +
                name.substr(name.rfind('/') + 1) + " in " + folder_label(older) +
                " would play first";
            return nullptr;
        }
        if (rotate && !rotate_backups(i)) {
            *why = "the backups can't move on (in " + folder_of(path) + ")";
            return nullptr;
        }
        errno = 0;
        if (stream* s = stream_open(path.c_str(), "wb")) {
            demo.recording_folder = i;
            snprintf(demo.recording_path, sizeof demo.recording_path, "%s", path.c_str());
            *why = refusal;
            return s;
        }
        if (refusal.empty()) {
            std::string folder;
            refusal = failure_reason(path, errno, &folder) + " (in " + folder + ")";
        }
    }
}

// A name in the recording's folder that no file there holds, in any letter case, and no earlier
// folder would be read before; empty when none is free.
std::string free_kept_name(const std::string& kept)
{
    std::string stem = kept.substr(0, kept.size() - (sizeof demo_suffix - 1));
    for (int n = 1; n <= max_other_kept_names; n++) {
        std::string name = demos_folder + stem + "-" + std::to_string(n) + demo_suffix;
        std::string path = search_folder_path(name.c_str(), demo.recording_folder);
        if (!path.empty() && find_path_kind(path.c_str()) == path_missing &&
            earlier_holder(name, demo.recording_folder + 1) < 0)
            return name;
    }
    return std::string();
}

// Moves the closed recording to its kept name; when that fails, or an older file of that name
// would be played first, to a free name beside it, so that the next race does not overwrite it.
void keep_recording_as(const std::string& kept)
{
    std::string name = demos_folder + kept;
    std::string reason;
    int older = earlier_holder(name, demo.recording_folder);
    // A name in another letter case is taken too: the next start's list shows only one of them.
    std::vector<std::string> held = search_folder_files(name.c_str(), demo.recording_folder);
    if (older >= 0)
        reason = "an older one in " + folder_label(older) + " would play first";
    else if (!held.empty()) // a rename would replace it
        reason = held[0].substr(held[0].rfind('/') + 1) + " already holds another race";
    else if (move_in_folder(default_demo, name, demo.recording_folder))
        return;
    else
        reason =
            failure_reason(search_folder_path(name.c_str(), demo.recording_folder), errno, nullptr);
    std::string other = free_kept_name(kept);
    std::string line;
    if (!other.empty() && move_in_folder(default_demo, other, demo.recording_folder))
        line = "Demo kept as \"" + other.substr(strlen(demos_folder)) + "\", not \"" + kept +
            "\": " + reason;
    else
        line = "Demo not kept as \"" + kept + "\", still \"default.zrdemo\": " + reason;
    console_print_wrapped(line.c_str());
}

// Moves the closed recording to its kept name when one is set; the name ends here.
void take_kept_name()
{
    if (demo.keep_as[0])
        keep_recording_as(demo.keep_as);
    demo.keep_as[0] = 0;
}

// The recording ends at its first failed write: closed, cut back to the end of its last whole
// block (a write cut short leaves part of one), its kept name taken, and told. Without a kept name
// it moves to a free one, so that the next race does not write over what it got. A file that did
// not get its header whole holds nothing to keep or list: it goes, and the backups stay as they
// are.
void stop_recording(int error)
{
    std::string folder;
    std::string reason = failure_reason(demo.recording_path, error, &folder);
    std::string line = "Demo recording stopped: " + reason + " (in " + folder + ")";
    demo.recording_cut = 1;
    stream_close(demo.recording);
    demo.recording = nullptr;
    if (demo.whole_length == 0) {
        if (remove(demo.recording_path) != 0)
            log_printf("Can't remove '%.900s', which has no whole header: %s\n",
                demo.recording_path, strerror(errno));
        demo.keep_as[0] = 0;
        console_print_wrapped(line.c_str());
        return;
    }
    if (!cut_regular_file(demo.recording_path, demo.whole_length))
        log_printf("Can't cut '%.900s' back to its last whole block: %s\n", demo.recording_path,
            strerror(errno));
    if (!time_trial_active && !demo.keep_as[0]) {
        std::string other = free_kept_name("default.zrdemo");
        if (!other.empty() && move_in_folder(default_demo, other, demo.recording_folder))
            line += "; kept as \"" + other.substr(strlen(demos_folder)) + "\"";
    }
    console_print_wrapped(line.c_str());
    take_kept_name();
}

void write_recording(const void* data, uint32_t size)
{
    if (demo.recording && stream_write(demo.recording, data, size) != (int)size)
        stop_recording(errno);
}

// Every flush ends a whole block (or the header): the file is whole up to there.
void flush_recording()
{
    if (!demo.recording)
        return;
    if (stream_flush(demo.recording) != 0)
        stop_recording(errno);
    else
        demo.whole_length = ftell(demo.recording->file);
}

void write_block_head(uint32_t length, int type)
{
    unsigned char head[demo_block_head_size];
    store_u32_le(head, length ^ demo.last_written_length);
    store_u32_le(head + 4, uint32_t(race_tick));
    head[8] = (unsigned char)type;
    write_recording(head, sizeof head);
    demo.last_written_length = length;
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

int is_keepable_demo_name(const char* name)
{
    if (!name[0] || name[0] == '.')
        return 0;
    for (const unsigned char* p = (const unsigned char*)name; *p; p++)
        if (*p == '/' || *p == '\\' || *p < 0x20 || *p == 0x7f)
            return 0;
    return 1;
}

int is_recorders_demo_name(const char* name)
{
    // "default.zrdemo" and the backups "default00.zrdemo" to "default99.zrdemo"
    if (strcasecmp(name, "default.zrdemo") == 0)
        return 1;
    return strncasecmp(name, "default", 7) == 0 && isdigit((unsigned char)name[7]) &&
        isdigit((unsigned char)name[8]) && strcasecmp(name + 9, demo_suffix) == 0;
}

void open_demo_for_writing()
{
    std::string why;
    demo.recording_cut = 0;
    if (time_trial_active) {
        std::string name =
            std::string("@") + (track_folder ? track_folder : "") + "/" + last_lap_demo;
        demo.recording = open_recording(name, 0, &why);
    } else {
        demo.recording = open_recording(default_demo, 1, &why);
    }
    if (!demo.recording) {
        demo.recording_cut = 1;
        log_printf("Can't open a demo file for recording; the race is not recorded\n");
        if (!demo.place_said)
            console_print_wrapped(("Demo not recorded: " + why).c_str());
        demo.place_said = 1;
        return;
    }
    // Playback Race lists it all the same, but the player would look for it in the per-user
    // folder.
    if (demo.recording_folder > 0 && !demo.place_said) {
        std::string line = "Recording the demo in " + folder_of(demo.recording_path) +
            ", not in the per-user folder";
        console_print_wrapped((why.empty() ? line : line + ": " + why).c_str());
        demo.place_said = 1;
    }
    int slots[rider_slot_count];
    demo.whole_length = 0;
    write_demo_header(demo.recording, slots, list_demo_riders(slots));
    demo.last_written_length = 0;
    flush_recording();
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
            write_recording(entry, sizeof entry);
        }
        state_history.unsaved[s] = 0;
    }
    flush_recording();
}

void write_demo_text_block(const char* text, int length)
{
    if (!demo.recording || length < 0)
        return;
    write_block_head(uint32_t(length), demo_block_text);
    write_recording(text, uint32_t(length));
    flush_recording();
}

void close_demo_recording()
{
    if (demo.recording) {
        stream_close(demo.recording);
        demo.recording = nullptr;
        take_kept_name();
    }
    demo.keep_as[0] = 0; // without a recording the default file is another race's
}

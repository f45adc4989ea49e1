// Seeking in a played demo: a skip runs the world forward, a rewind walks the version-6 blocks
// back along their links (or seeks an old file's frames), takes back the gates passed since and
// reads the history again from there.
#include "bike/race_clock.h"
#include "race/demo_files.h"

#include "bike/wheel_settings.h"
#include "race/command_line.h"
#include "race/race_order.h"
#include "race/state_history.h"
#include "race/world_step.h"
#include "resources/little_endian.h"
#include "resources/stream.h"
#include "terrain/tick_length.h"

#include <cmath>

namespace {

constexpr int block_read_ahead = 64;

bool seek_to(long long offset)
{
    return offset >= 0 && offset <= 0xffffffffLL && stream_seek(demo.playback, uint32_t(offset));
}

// Back block by block to the first one at or before target - 64; the file is left at it. False,
// with nothing changed, when the stream cannot seek. A link that leads before the header stops
// the walk there.
bool walk_back(int target)
{
    if (!seek_to(demo.next_block_offset))
        return false;
    long long limit = target - block_read_ahead > 0 ? target - block_read_ahead : 0;
    while (demo.last_read_length != 0) {
        long long at = demo.next_block_offset - demo.last_read_length - demo_block_head_size;
        unsigned char head[8];
        if (at < demo.header_length || !seek_to(at) ||
            stream_read(demo.playback, head, sizeof head) != int(sizeof head))
            break;
        demo.next_block_offset = at;
        demo.last_read_length = load_u32_le(head) ^ demo.last_read_length;
        if (!(limit < (long long)load_u32_le(head + 4)))
            break;
    }
    seek_to(demo.next_block_offset);
    return true;
}

// Old files: whether frame f lies whole in the file.
bool frame_in_file(long long f, long long frame)
{
    if (!seek_to(demo.header_length + (f + 1) * frame - 1))
        return false;
    unsigned char last;
    return stream_read(demo.playback, &last, 1) == 1;
}

// Old files: frame c, or the last frame of the file when c lies past it (0 without any).
int frame_within_file(int c, long long frame)
{
    if (frame_in_file(c, frame))
        return c;
    int present = -1, absent = c; // the frames are back to back from the header on
    while (absent - present > 1) {
        int mid = present + (absent - present) / 2;
        if (frame_in_file(mid, frame))
            present = mid;
        else
            absent = mid;
    }
    return present > 0 ? present : 0;
}

bool at_end_of_data() { return demo.end_tick >= 0 && race_tick >= demo.end_tick; }

bool only_history_riders()
{
    for (int s = 0; s < rider_slot_count; s++)
        if (rider_slots[s] && slot_kind[s] != slot_history_driven)
            return false;
    return true;
}

// Gates passed after tick c, or at unknown times, are taken back.
void take_back_gates(int c)
{
    for (rider_state* rider : rider_slots) {
        if (!rider)
            continue;
        while (gates_passed(rider) > 0) {
            int t = gate_time(rider, gates_passed(rider) - 1);
            if (t != -1 && t <= c)
                break;
            truncate_gate_times(rider, gates_passed(rider) - 1);
        }
    }
}

} // namespace

int demo_replay_ended()
{
    return demo.playback && !time_trial_active && at_end_of_data() && only_history_riders();
}

void seek_demo(double seconds)
{
    if (!demo.playback || demo.recording || !only_history_riders() || !std::isfinite(seconds))
        return;
    // Past the end of the data the riders stand still: a skip goes no further, a rewind goes
    // back from the end.
    if (seconds > 0 && at_end_of_data())
        return;
    int from = at_end_of_data() ? demo.end_tick : race_tick;
    double wanted = double(from) + ticks_per_second * seconds;
    if (!(wanted > -demo_tick_limit && wanted < demo_tick_limit))
        return;
    if (seconds > 0 && (launch.accurate_skip || demo.version == demo_file_version)) {
        int target = int(wanted);
        int roost = roost_frequency;
        roost_frequency = 0;
        while (race_tick < target && !at_end_of_data())
            step_world();
        roost_frequency = roost;
        return;
    }
    int c = int(wanted - 1);
    c = c > 0 ? c : 0;
    if (demo.version == demo_file_version) {
        if (!walk_back(int(wanted - 1)))
            return;
    } else {
        long long frame = (long long)demo.rider_count * demo_state_size(demo.version);
        if (frame <= 0 || !seek_to(demo.header_length + c * frame))
            return;
        // A skip goes no further than the last frame (the reader, 8 frames ahead, has not met
        // the end yet, so that frame lies ahead).
        c = frame_within_file(c, frame);
        seek_to(demo.header_length + c * frame);
    }
    demo.read_tick = c;
    if (race_tick > c) {
        take_back_gates(c);
        results_written = 0;
        update_race_order();
    }
    race_tick = c;
    clear_state_history();
    play_demo_blocks();
    step_world();
}

// Recording, taking apart and making demo files for tests.
#include "support/demo_fixture.h"

#include "bike/packed_rider_state.h"
#include "bike/race_clock.h"
#include "bike/rider_controls.h"
#include "bike/rider_state.h"
#include "race/demo_files.h"
#include "race/race_restart.h"
#include "race/settings.h"
#include "race/state_history.h"
#include "race/world_step.h"
#include "resources/data_folders.h"
#include "resources/little_endian.h"
#include "support/file_fixture.h"

#include <cstring>

namespace {

// Runs short races in-process and turns demo files into structures and back. parse_demo splits a
// file into header lines and blocks, and block_entries splits a block's payload into entries;
// entry_bytes and demo_blocks_bytes go the other way, with the same little-endian fields. The race
// fixture records or plays through restart_race, and its TearDown closes both playback and
// recording before it clears the shared demo state.
uint32_t get_u32(const std::string& bytes, size_t at)
{
    return load_u32_le(reinterpret_cast<const unsigned char*>(bytes.data() + at));
}

void put_u32(std::string* out, uint32_t v)
{
    unsigned char field[4];
    store_u32_le(field, v);
    out->append(reinterpret_cast<const char*>(field), 4);
}

} // namespace

parsed_demo parse_demo(const std::string& bytes)
{
    parsed_demo demo_file;
    size_t at = 0;
    auto line = [&](std::string* text) {
        size_t end = bytes.find('\n', at);
        if (end == std::string::npos)
            return false;
        *text = bytes.substr(at, end - at);
        at = end + 1;
        demo_file.header_lines.push_back(*text);
        return true;
    };
    std::string text;
    if (!line(&text))
        return demo_file;
    int riders = 0;
    // Skips the version and reads the rider count: "ZR06 2" gives 2. A line that does not match
    // leaves 0 riders.
    sscanf(text.c_str(), "ZR%*d %d", &riders);
    line(&text);
    for (int r = 0; r < riders; r++)
        do
            line(&text);
        while (!text.empty());
    demo_file.header_length = (long long)at;
    uint32_t previous = 0;
    // A block starts with 9 bytes: link, tick and a one-byte type. The payload follows.
    while (at + 9 <= bytes.size()) {
        demo_block block;
        block.offset = (long long)at;
        block.link = get_u32(bytes, at);
        block.tick = get_u32(bytes, at + 4);
        block.type = (unsigned char)bytes[at + 8];
        // A recorder's links chain the lengths: each is its own XOR the one before.
        uint32_t length = block.link ^ previous;
        // A length that runs past the end stops the parse; the blocks before it are kept.
        if (at + 9 + length > bytes.size()) {
            demo_file.whole = false;
            break;
        }
        block.payload = bytes.substr(at + 9, length);
        demo_file.blocks.push_back(block);
        previous = length;
        at += 9 + length;
    }
    // One to eight bytes left over are too few for a block start, and they also make the file not
    // whole.
    demo_file.whole = demo_file.whole && at == bytes.size();
    return demo_file;
}

std::vector<demo_entry> block_entries(const demo_block& block)
{
    std::vector<demo_entry> entries;
    // An entry is 44 bytes: 1 of ordinal, 4 of tick and 39 of state. A shorter remainder at the
    // end is ignored.
    for (size_t at = 0; at + 44 <= block.payload.size(); at += 44)
        entries.push_back({(unsigned char)block.payload[at], get_u32(block.payload, at + 1),
            block.payload.substr(at + 5, 39)});
    return entries;
}

std::string entry_bytes(int ordinal, uint32_t tick, const std::string& state)
{
    std::string out(1, char(ordinal));
    put_u32(&out, tick);
    return out + state;
}

std::string demo_blocks_bytes(const std::vector<demo_block>& blocks)
{
    std::string out;
    uint32_t previous = 0;
    for (const demo_block& block : blocks) {
        uint32_t length = uint32_t(block.payload.size());
        // The first link is the plain length, since previous starts at 0. Payloads of 44 and 88
        // bytes get the links 44 and 88 XOR 44 = 116, and parse_demo recovers 116 XOR 44 = 88.
        put_u32(&out, length ^ previous);
        put_u32(&out, block.tick);
        out.push_back(char(block.type));
        out += block.payload;
        previous = length;
    }
    return out;
}

std::string old_demo_file(int version, const std::vector<std::string>& bikes, int frames)
{
    char first[64];
    snprintf(first, sizeof first, "ZR%02d %zu 0 3 1792\ntracks/riverside\n", version, bikes.size());
    std::string out = first;
    for (size_t i = 0; i < bikes.size(); i++)
        out += bikes[i] + "||||\n" + std::to_string(30 + i) + "\n";
    int size = version == 4 ? packed_state_v4_size : packed_state_size;
    // States are grouped by frame: with two bikes the order is frame 0 rider 0, frame 0 rider 1,
    // frame 1 rider 0 and so on.
    for (int f = 0; f < frames; f++)
        for (size_t i = 0; i < bikes.size(); i++) {
            std::string state(size_t(size), char(0x80));
            // One byte holds the frame number, so it starts over after 256 frames.
            state[0] = char(f);
            state[1] = char(i);
            out += state;
        }
    return out;
}

void demo_race_test::SetUp()
{
    sample_race_test::SetUp();
    user_folder = get_data_folder(0);
    demo = {};
    demo_backups = 0;
    clear_state_history();
}

void demo_race_test::TearDown()
{
    close_demo_playback();
    close_demo_recording();
    demo = {};
    time_trial_active = 0;
    sample_race_test::TearDown();
}

void drive_scripted(int tick)
{
    rider_state* human = rider_slots[0];
    if (!human)
        return;
    set_clutch(human, 1);
    set_throttle(human, tick % 512 < 400 ? 0.7f : 0.2f);
    set_steering(human, tick % 300 < 150 ? 0.15f : -0.1f);
    set_front_brake(human, tick % 512 >= 460 ? 0.5f : 0);
}

std::string demo_race_test::record_race(int ticks, uint32_t seed)
{
    race_tick = int(seed);
    lineup_codes.fill(0);
    lineup_codes[0] = 1;
    lineup_codes[1] = 2;
    restart_race(lineup_codes.data(), 0, 1, 0, 3, 0);
    launch_rider(rider_slots[0], 25);
    // Controls are set before each step, so the step already acts on them.
    for (int t = 0; t < ticks; t++) {
        drive_scripted(t);
        step_world();
    }
    // The recording has to be closed before the file is read, or the bytes could lack its end.
    close_demo_recording();
    return read_whole_file(default_demo_path());
}

void demo_race_test::play(const std::string& path, std::initializer_list<std::pair<int, int>> codes)
{
    // Gates that codes does not list stay 0.
    lineup_codes.fill(0);
    for (auto [gate, code] : codes)
        lineup_codes[size_t(gate)] = code;
    demo.file_to_play = path.c_str();
    restart_race(lineup_codes.data(), 1, 0, 0, 3, 0);
    // file_to_play only borrows the characters of path, so it is cleared before the caller's
    // string can go away.
    demo.file_to_play = nullptr;
}

// Each rider adds 7 bodies of 3 position and 4 quaternion numbers, 49 in all. An empty slot adds
// nothing and moves later riders forward, so two results compare only when the same slots are
// filled.
std::vector<double> rider_poses(int count)
{
    std::vector<double> poses;
    for (int s = 0; s < count; s++) {
        rider_state* r = rider_slots[s];
        if (!r)
            continue;
        for (dBodyID b : {r->frame, r->front_wheel, r->rear_wheel, r->fork_upper, r->fork_lower,
                 r->swingarm, r->rider}) {
            const dReal* p = dBodyGetPosition(b);
            const dReal* q = dBodyGetQuaternion(b);
            poses.insert(poses.end(), p, p + 3);
            poses.insert(poses.end(), q, q + 4);
        }
    }
    return poses;
}

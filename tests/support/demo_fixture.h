// Demo files for tests: races on the sample track recorded in-process (a human on scripted
// controls beside a robot), version-6 files taken apart into their header and blocks, and old
// version-4 and -5 files made by hand.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "support/sample_race.h"

struct demo_block {
    long long offset; // of the block's link
    uint32_t link;
    uint32_t tick;
    int type;
    std::string payload;
};

struct demo_entry {
    int ordinal;
    uint32_t tick;
    std::string state; // 39 bytes
};

struct parsed_demo {
    std::vector<std::string> header_lines; // without their "\n"
    long long header_length = 0;
    std::vector<demo_block> blocks;
    bool whole = true; // the blocks, chained by their links, end at the end of the file
};

// A version-6 file of riders whose header lines each end in "\n", riders ended by a blank line.
parsed_demo parse_demo(const std::string& bytes);
std::vector<demo_entry> block_entries(const demo_block& block);
// The link-chained blocks as a recorder writes them; type 1 payloads from the entries.
std::string demo_blocks_bytes(const std::vector<demo_block>& blocks);
std::string entry_bytes(int ordinal, uint32_t tick, const std::string& state);

// A version-4 or -5 file: its header for the riders' bike names, then frames of one state per
// rider, each state's first byte its frame number and its second the rider's index.
std::string old_demo_file(int version, const std::vector<std::string>& bikes, int frames);

class demo_race_test : public sample_race_test {
  protected:
    void SetUp() override;
    void TearDown() override;
    std::string user_folder; // ends in '/'
    std::string default_demo_path() { return user_folder + "demos/default.zrdemo"; }
    // A recorded race: restart with a human in gate 1 and a robot in gate 2, the race tick seeded
    // as given, ticks steps under fixed controls, the recording closed; the file's bytes.
    std::string record_race(int ticks, uint32_t seed = 7);
    // Plays the file (a real path) with the lineup given, no recording.
    void play(const std::string& path, std::initializer_list<std::pair<int, int>> codes = {});
};

// Scripted controls for the human of slot 0.
void drive_scripted(int tick);
// Every body's position and rotation of the riders in slots 0 to count - 1, in order.
std::vector<double> rider_poses(int count);

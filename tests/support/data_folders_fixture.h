// Search folders made for one test: a fresh per-user folder and game-data folder, with the
// folder list and file index started over so "@" names resolve into them.
#pragma once
#include <string>

struct test_folders {
    std::string user; // search folder 0, ending in '/'
    std::string data; // search folder 1, ending in '/'
};

// Points XDG_DATA_HOME and ZR_HOME at new temporary folders and forgets the old index.
test_folders use_test_folders();
// The same with the generated game data (TARNEL_DATA_DIR) as the data folder.
test_folders use_game_data_folders();
// The same with a copy of the game data that the test may change, as in a game unpacked where
// the player can write.
test_folders use_copied_game_data_folders();
// Writes a file, creating its folders.
void write_test_file(const std::string& path, const std::string& bytes);
// The whole file, or "" when it does not open.
std::string read_test_file(const std::string& path);
// n bytes of reproducible text-like data.
std::string test_bytes(size_t n, unsigned seed = 1);

// The search folders: [0] the per-user folder (also where everything is written), then the
// game-data folder (ZR_HOME, else the executable's folder). Start-up proves one of them holds
// the game data by the marker archive's digest and points the log into the per-user folder.
#pragma once

// Digest of the first 1 MB of the marker archive zzzz.saf that the data tool writes.
extern const char marker_archive_digest[];

// The i-th search folder, ending in '/', or null past the last.
const char* get_data_folder(int i);
int count_data_folders();
// A new malloc'd text a + b with '\' turned into '/' and runs of '/' collapsed; null when
// either is null or memory runs out.
char* join_folder_path(const char* a, const char* b);
// Start-up: creates the per-user folder, configures the log, checks the marker archive;
// 1 when a search folder holds the genuine game data.
int init_data_folders();
void open_user_folder();
// Start-up: tries a write in the per-user folder and, when it is refused (a read-only or full
// disk), tells the player with a console line; 0 then.
int check_user_folder_writes();
void set_working_set();
// Forgets the folder list, so the next use reads the environment again, and that the working
// set was noted (tests).
void reset_data_folders();

// Finding what the data folders offer at start-up: the track folders with their display names,
// ordered for the Track setting, and the demo files with their labels.
#pragma once
#include "platform/growable_array.h"

// The longest display name kept from a desc file's first line.
constexpr int max_track_display_name = 255;

extern growable_array demo_files;  // text pointers: "demos/....zrdemo"
extern growable_array demo_labels; // the file name without folder and extension

// Fills track_list from every folder holding a terrain.hf (or its .gz or .scram variants),
// sorted by display name without regard to case, and gives the Track setting its names.
// Returns the number of tracks.
int discover_tracks();
void discover_demo_files();
// Releases both lists (shutdown).
void free_discovery_lists();

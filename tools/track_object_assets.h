// The game data that track objects use on any track: the start gate, the statue models with
// their textures and collision shapes, the sky and lens-flare textures, and the pictures of the
// flagger stands, flaggers and signs.
#pragma once

// A panel of catch fence: a wall of boards between two posts, along its local x and centred on
// it, standing from the ground up.
constexpr float fence_panel_length = 12;
constexpr float fence_panel_height = 20;

// folder is the data folder, without a trailing '/'. 1 when every file was written.
int write_track_object_assets(const char* folder);

// The marker archive zzzz.saf by which start-up recognises the game-data folder.
#pragma once

// Writes folder/zzzz.saf, the same bytes on every run (its digest is a constant of the
// game); 1 on success.
int write_marker_archive(const char* folder);

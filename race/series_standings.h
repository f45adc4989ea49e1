// A series' standings: the player's and the robots' places in the events run so far, kept in
// the series' standings file in the per-user folder, and the meeting standings computed from
// them. The places in memory and the file change together.
#pragma once

struct series;

// Events done = the events read completely from the standings file; a place outside 1..R + 1
// ends the reading. No file: no event done.
void read_series_standings(series* s);
// The standings file with every event done (one at least), whole or not at all; 1 when written.
int write_series_standings(const series* s);
// Totals the points of the events done and ranks every meeting at its closing event.
void compute_meeting_standings(series* s);
// Reset Points: no event done, in memory and on disk, where no standings file is left; 1 when
// every file of it is gone. A file that cannot be removed leaves the standings as they were.
int reset_series_points(int index);

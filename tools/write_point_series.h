// The game's points series files: "sprint.series", a heat counted into a main event and then a
// single race against five robots, and "championship.series", ten rounds of one race each.
#pragma once

// folder is the data folder, without a trailing '/'. 1 when both files were written.
int write_point_series(const char* folder);

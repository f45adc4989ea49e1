// How a robot extends its path: when it runs short, the next segment's line is picked from the
// line library by chain cost, planned route, recency and how well it continues the path, and
// appended with a smooth join.
#pragma once

struct rider_state;

// Picks and appends the next segment's line when fewer than 10 path samples remain ahead.
void extend_robot_path(rider_state* rider);

// Route planning over the line library: which line can follow which, the cost of a line by route
// mode, the cheapest chain of lines over a run of segments, and the whole-race routes that the
// restart plans for modes 0 to 2 into route_tables.
#pragma once

struct line_sample;
struct line_slot;

// Route modes: fastest known, careful, safe, explore.
enum { route_fastest = 0, route_careful = 1, route_safe = 2, route_explore = 3 };
// A chain cost this high means no chain exists.
constexpr int no_line_chain = 100000000;
// A back-pointer entry naming no line.
constexpr unsigned char no_chain_line = 45;

// cost[a][b]: the best chain from line a of the first segment searched to line b of the segment
// after the last, b's own cost not included.
typedef int line_chain_costs[45][45];
// back[a][b]: the line of its segment through which the best chain from a reaches line b of the
// next segment.
typedef unsigned char line_chain_back[45][45];

// The centre of the circle through three points in the horizontal plane, at p0's height; far
// off to the side when they lie on a straight line.
void circle_centre_of_points(
    const line_sample& p0, const line_sample& p1, const line_sample& p2, float centre[3]);
// The cost of riding a line in a route mode.
int route_line_cost(const line_slot& slot, int mode);
// Fills cost and the n - 1 back tables for n segments from scored-gate count first on.
void find_best_line_chain(line_chain_back* back, line_chain_costs cost, int first, int n, int mode);
// The first-lap and normal-lap chains of a mode as one line id per segment; 0 where the line
// has fewer than 5 tests or no chain exists.
void plan_route(int* route, int mode);
// Plans modes 0, 1 and 2 into the three route tables.
void plan_lap_routes();

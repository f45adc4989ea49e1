// The world's edge: a wall standing straight up along the four sides of the terrain, which every
// wheel and body shape of a rider meets, so that no rider rides or flies off the height field
// onto the border's extension, where nothing is drawn and the packed state cannot follow it.
// The object contacts make its joints after the terrain's.
#pragma once

struct rider_state;

// A contact joint for every sphere of the rider's body shapes and every wheel that reaches past
// a side of active_terrain, pushing it back in; none while the rider is clear of the sides.
void collide_rider_world_edge(rider_state* rider);

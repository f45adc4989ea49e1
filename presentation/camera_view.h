// The camera view: the keyframe flight, a trackside camera or the free camera, and over a
// trackside camera the running order scrolling along the top and the lap box.
#pragma once
#include "race/race_order.h"

extern int trackside_camera_index; // the camera_list entry shown; -1: the free camera

// The entries the ticker lists: the results once written, else the race order, without the
// local riders while connected to a server without racing. Returns their count.
int ticker_entries(race_order_entry out[rider_slot_count]);
void draw_camera_view();
// The running order along the top and the lap box, over a trackside camera's scene.
void draw_trackside_overlays();

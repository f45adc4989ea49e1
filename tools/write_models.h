// The game's ".qm" models: wheels (with a coarser "_lod" variant), the rider's body, first-person
// body, head and back plate, and the bike part models of every bike.
#pragma once

// folder is the data folder ending without '/'. 1 when every file was written.
int write_models(const char* folder);
// The six part models "<base>_frame.qm" ... "<base>_front_plate.qm" of one bike.
int write_bike_part_models(const char* folder, const char* base);

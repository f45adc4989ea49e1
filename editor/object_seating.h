// Keeps what stands on the ground standing on it after the heights under it changed: the
// statues and the track's billboards over a rectangle of height samples are seated again, as a
// reload of the saved track would seat them.
#pragma once

// Samples x0..x1 by z0..z1 (inclusive) changed.
void reseat_track_objects(int x0, int z0, int x1, int z1);

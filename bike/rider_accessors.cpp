// Rider accessors: each returns the field named.
#include "bike/rider_accessors.h"

#include "bike/rider_state.h"
#include "resources/texture_cache.h"

dBodyID rider_frame_body(const rider_state* rider) { return rider->frame; }
const char* rider_bike_class(const rider_state* rider) { return rider->bike.engine_class; }
const char* bike_texture_name(const rider_state* rider) { return get_texture_name(rider->bike_texture); }

// The connection's start values: no socket, no slot.
#include "race/net_client.h"

net_client_state net_client = {-1, no_slot, no_slot};
remote_rider_row remote_rider_tables[rider_slot_count] = {};

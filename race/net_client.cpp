// The connection's start values: no server, no socket, no slot.
#include "race/net_client.h"

net_client_state net_client = {-1, no_slot, no_slot};
remote_rider_row remote_rider_tables[rider_slot_count] = {};

void reset_net_client()
{
    net_client.server_address = nullptr;
    net_client.socket = -1;
    net_client.client_slot = no_slot;
    net_client.racing_slot = no_slot;
    net_client.last_server_tick = 0;
    net_client.off_course_scale = 1.5f;
    net_client.off_course_bias = 10.0f;
    net_client.no_arcade = 0;
}

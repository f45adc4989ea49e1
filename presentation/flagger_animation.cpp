// Flagger stands and gate flaggers from the race clock, the race order and the riders' falls.
#include "presentation/flagger_animation.h"

#include "bike/race_clock.h"
#include "bike/rider_accessors.h"
#include "bike/rider_slots.h"
#include "bike/rider_state.h"
#include "race/game_state.h"
#include "race/net_client.h"
#include "race/race_order.h"
#include "race/race_restart.h"
#include "resources/anim_texture.h"
#include "terrain/flaggers.h"
#include "terrain/terrain_data.h"
#include "terrain/tick_length.h"
#include "terrain/timing_gates.h"
#include "terrain/track_objects.h"

namespace {

billboard* stand_board(int index)
{
    if (index < 0 || index >= billboard_list.count)
        return nullptr;
    return get_billboard(index);
}

// A stand's board changes picture with its animation restarted at the tick.
void show_stand_texture(billboard* board, unsigned int texture)
{
    if (board->texture == texture)
        return;
    stop_texture_animation(board->texture);
    start_texture_animation(texture, race_tick);
    board->texture = texture;
}

void animate_start_stand(float t, float d)
{
    const start_stand& stand = race_start_stand;
    billboard* board = stand_board(stand.billboard);
    if (!board)
        return;
    float walk = stand.period;
    float p = (t - (d + 1)) / walk;
    p = p < 0 ? 0 : p > 1 ? 1 : p;
    const float* a = stand.first_point;
    const float* b = stand.second_point;
    board->x = a[0] + p * (b[0] - a[0]);
    board->z = a[2] + p * (b[2] - a[2]);
    float above = a[1] + p * (b[1] - a[1]);
    board->y =
        active_terrain ? terrain_height_at(active_terrain, board->x, board->z) + above : above;
    int shown = t < d + 0.1f ? 0 : t < d + 0.4f ? 1 : t < d + 1 ? 2 : t >= d + 1 + walk ? 4 : 3;
    show_stand_texture(board, stand.textures[shown]);
}

void animate_lap_stand()
{
    billboard* board = stand_board(race_lap_stand.billboard);
    if (!board || race_order_count <= 0)
        return;
    // The leader's laps one gate ahead, so the board turns as the leader nears the line.
    int laps = laps_completed(race_order[0].progress + 1);
    int shown = laps >= race_laps ? 3 : laps == race_laps - 1 ? 2 : laps == halfway_lap ? 1 : 0;
    show_stand_texture(board, race_lap_stand.textures[shown]);
}

// Online, a remote rider whose states have stopped coming is not taken to be lying there.
bool fall_is_current(int slot)
{
    if (net_client.socket < 0 || slot_kind[slot] != slot_history_driven ||
        slot == net_client.client_slot)
        return true;
    return (long long)race_tick - remote_rider_tables[slot].newest_state_tick <=
        flagger_state_age_ticks;
}

// The gate the rider must pass next, -1 when the course has none for it (past the first lap
// of a course without further laps).
int next_gate(int passed)
{
    if (passed < 0 || (passed >= first_lap_entries && normal_lap_entries <= 0))
        return -1;
    int index = passed < first_lap_entries
        ? passed
        : first_lap_entries + (passed - first_lap_entries) % normal_lap_entries;
    int g = gate_sequence[index];
    if (g >= gate_no_segment)
        g -= gate_no_segment;
    return g >= 0 && g < gate_count ? g : -1;
}

void mark_fallen_riders()
{
    for (int g = 0; g < gate_count; g++)
        gate_list[g].fallen_rider_mark = 0;
    for (int i = 0; i < race_order_count; i++) {
        int slot = race_order[i].slot;
        if (slot < 0 || slot >= rider_slot_count || !rider_slots[slot] || !fall_is_current(slot))
            continue;
        if (!rider_has_fallen(rider_slots[slot]))
            continue;
        int g = next_gate(race_order[i].progress);
        if (g >= 0)
            gate_list[g].fallen_rider_mark = 1;
    }
}

void show_gate_flaggers()
{
    const flagger* flaggers = static_cast<const flagger*>(flagger_list.items);
    for (int i = 0; i < flagger_list.count; i++) {
        const flagger& f = flaggers[i];
        billboard* board = stand_board(f.billboard);
        if (!board)
            continue;
        bool waving = false;
        for (int g : f.gates)
            waving |= g >= 0 && g < gate_count && gate_list[g].fallen_rider_mark;
        board->texture = waving ? f.alert_texture : f.calm_texture;
    }
}

} // namespace

void animate_flaggers()
{
    if (first_lap_entries + normal_lap_entries <= 0 || gate_count <= 0)
        return;
    float t = (float)(race_tick * tick_length);
    // The whole seconds of the start board's hold.
    float d = (float)(int)(start_hold_ticks * tick_length);
    animate_start_stand(t, d);
    animate_lap_stand();
    mark_fallen_riders();
    show_gate_flaggers();
}

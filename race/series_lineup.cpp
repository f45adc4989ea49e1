// Gate order of a series event by the places of the event before.
#include "race/series_lineup.h"

#include <algorithm>
#include <iterator>

#include "race/point_series.h"

namespace {

// Gates in the order they are handed out, last place first; a small field leaves every other
// gate free.
const int small_field_gates[] = {6, 8, 10, 12, 14, 16, 18, 20, 22, 24, 26, 28, 30, 32, 34, 0};
const int large_field_gates[] = {
    10, 9, 11, 8, 12, 7, 13, 6, 14, 5, 15, 4, 16, 3, 17, 2, 18, 1, 19, 0, 20, 21, 22, 23};
const int small_field_robots = 14;

// The table's gates, then every gate it leaves out in ascending order, so any field has a gate.
void fill_gate_order(int robots, int order[rider_slot_count])
{
    const int* table = robots <= small_field_robots ? small_field_gates : large_field_gates;
    int n = robots <= small_field_robots ? int(std::size(small_field_gates))
                                         : int(std::size(large_field_gates));
    bool taken[rider_slot_count] = {};
    int count = 0;
    for (int i = 0; i < n; i++) {
        order[count++] = table[i];
        taken[table[i]] = true;
    }
    for (int gate = 0; gate < rider_slot_count; gate++)
        if (!taken[gate])
            order[count++] = gate;
}

} // namespace

int series_event_lineup(const series* s, int lineup[rider_slot_count])
{
    if (s->events_done >= s->event_count)
        return 0;
    int robots = s->robot_count;
    std::fill(lineup, lineup + rider_slot_count, 0);
    if (s->events_done == 0) {
        for (int k = 0; k < robots; k++)
            lineup[k] = robot_number_code + s->robot_numbers[k];
        lineup[robots] = 1;
        return 1;
    }
    int order[rider_slot_count];
    fill_gate_order(robots, order);
    const int* places = s->events[s->events_done - 1].places;
    int next = 0;
    for (int r = robots; r >= 0; r--) {
        for (int k = 0; k <= robots; k++) {
            if (std::min(places[k], robots) != r)
                continue;
            lineup[order[next++]] = k < robots ? robot_number_code + s->robot_numbers[k] : 1;
        }
    }
    return 1;
}

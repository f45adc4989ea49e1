// The results file of a finished race and the scoring of a points series event: both written
// whole or not at all, so a failed save keeps the old file.
#include "race/race_results.h"

#include <cstdio>
#include <cstring>

#include "bike/race_clock.h"
#include "bike/rider_accessors.h"
#include "bike/rider_state.h"
#include "platform/clock.h"
#include "race/point_series.h"
#include "race/race_figures.h"
#include "race/race_order.h"
#include "race/series_standings.h"
#include "resources/console.h"
#include "resources/whole_file.h"
#include "terrain/tick_length.h"
#include "terrain/track_loader.h"

namespace {

const char results_name[] = "@results.txt";

rider_state* finished_rider(const race_order_entry& entry)
{
    if (entry.slot < 0 || entry.slot >= rider_slot_count)
        return nullptr;
    rider_state* rider = rider_slots[entry.slot];
    return rider && rider_finished(rider) ? rider : nullptr;
}

void write_race_time(whole_file* file, double seconds)
{
    race_clock c = split_race_time(seconds);
    whole_file_printf(file, "%3d:%02d.%03d", c.minutes, c.seconds, c.milliseconds);
}

void write_result_line(whole_file* file, const race_order_entry& entry, const rider_state* rider)
{
    const char* bike = rider_bike_name(rider);
    whole_file_printf(file, "%4s | %12s | %4d | ", rider_number(rider), bike ? bike : "",
        laps_completed(entry.progress));
    write_race_time(file, ((long long)entry.last_gate_tick - race_start_tick) * tick_length);
    int best = best_lap(rider);
    whole_file_printf(file, " | %4d | ", best);
    write_race_time(file, lap_time(rider, best));
    whole_file_printf(file, "\r\n");
}

// The rider's gate times, one line per lap.
void write_gate_times(whole_file* file, const rider_state* rider)
{
    int passed = gates_passed(rider);
    whole_file_printf(file, "\r\n%d\r\n", passed);
    for (int i = 0; i < passed; i++) {
        int t = gate_time(rider, i);
        if (t == -1)
            whole_file_printf(file, "%8d", -1);
        else
            whole_file_printf(file, "%8.3f", ((long long)t - race_start_tick) * tick_length);
        bool same_lap = i + 1 < passed && laps_completed(i) == laps_completed(i + 1);
        whole_file_printf(file, same_lap ? " " : "\r\n");
    }
}

// The first series robot with the number text of the rider that is not placed yet.
int series_robot_of(const series* s, const rider_state* rider, const bool* placed)
{
    char number[16];
    for (int k = 0; k < s->robot_count; k++) {
        snprintf(number, sizeof number, "%d", s->robot_numbers[k]);
        if (!placed[k] && strcmp(number, rider_number(rider)) == 0)
            return k;
    }
    return -1;
}

} // namespace

void write_race_results()
{
    whole_file file;
    begin_whole_file(&file, results_name);
    whole_file_printf(&file, "Time=%.2f|Laps=%d|Track=%s|Date=%lld\r\n",
        race_time_ticks * tick_length, race_extra_laps, track_folder ? track_folder : "",
        (long long)calendar_clock());
    whole_file_printf(&file, "%4s | %12s | %4s | %10s | %4s | %10s\r\n", "No.", "Bike", "Laps",
        "Total Time", "BLap", "Best Time");
    for (int i = 0; i < race_order_count; i++)
        if (const rider_state* rider = finished_rider(results_list[i]))
            write_result_line(&file, results_list[i], rider);
    for (int i = 0; i < race_order_count; i++)
        if (const rider_state* rider = finished_rider(results_list[i]))
            write_gate_times(&file, rider);
    if (!commit_whole_file(&file))
        console_print_wrapped(("Results not saved: " + describe_failure(file)).c_str());
}

void update_series_standings()
{
    if (current_series < 0)
        return;
    series* s = current_series < series_count ? &series_list[current_series] : nullptr;
    if (!s || s->events_done != current_series_event || s->events_done >= s->event_count) {
        current_series = current_series_event = -1;
        return;
    }
    series_event& event = s->events[s->events_done];
    int player = s->robot_count;
    bool placed[series_table_size] = {};
    for (int p = 0; p <= player; p++)
        event.places[p] = player;
    int counter = 0;
    const race_order_entry* order = results_written ? results_list : race_order;
    for (int i = 0; i < race_order_count; i++) {
        int slot = order[i].slot;
        rider_state* rider = slot >= 0 && slot < rider_slot_count ? rider_slots[slot] : nullptr;
        if (!rider)
            continue;
        if (slot_kind[slot] == slot_local_human) {
            // An unfinished race places the player only after a clean finish.
            bool clean =
                results_written || (rider_finished(rider) && missed_gate_penalty(rider) == 0);
            if (clean && !placed[player]) {
                placed[player] = true;
                event.places[player] = counter++;
            }
            continue;
        }
        int k = series_robot_of(s, rider, placed);
        if (k >= 0) {
            placed[k] = true;
            event.places[k] = counter++;
        }
    }
    s->events_done++;
    compute_meeting_standings(s);
    current_series = current_series_event = -1;
    write_series_standings(s);
}

// The HUD's and the overlay's texts from the race records.
#include "presentation/hud_texts.h"

#include "bike/race_clock.h"
#include "bike/rider_accessors.h"
#include "presentation/billboard_drawing.h"
#include "race/net_client.h"
#include "race/point_series.h"
#include "race/race_figures.h"
#include "race/settings.h"
#include "race/world_step.h"
#include "resources/bind_counts.h"
#include "resources/console.h"
#include "resources/model_draw.h"
#include "terrain/terrain_data.h"
#include "terrain/tick_length.h"
#include "terrain/timing_gates.h"
#include "terrain/track_loader.h"

#include <cstdio>
#include <cstring>

// Turns the race order, the riders' gate times and various counters into short strings in buffers
// the caller provides; nothing is drawn here. Most texts start from a race order entry, find its
// rider through entry_rider and convert ticks to seconds before formatting. A missing rider gives
// an empty text or a return of 0, so callers can skip the line. make_statistics_lines also changes
// shared state, starting the frame advance range afresh and raising render_maxima. The last
// functions map the visible console lines onto the ring.
double frame_advance_min = 1.0;
double frame_advance_max = 0.0;
int render_maxima[6];

namespace {

constexpr double start_text_seconds = 3;
constexpr double blue_flag_warning = 3; // s before a rider laps the watched one
constexpr double blue_flag_recent = 15; // s since the watched rider's gate
// One piece takes at most 13 characters, such as " 12345 (3.0) ", so this leaves ample room.
constexpr int blue_flag_room = 40;      // bytes kept free for one more rider

rider_state* entry_rider(const race_order_entry& entry)
{
    // Gives nullptr for a slot out of range as well as for an empty one, so one test covers both
    // for the callers.
    return entry.slot >= 0 && entry.slot < rider_slot_count ? rider_slots[entry.slot] : nullptr;
}

double ticks_to_seconds(long long ticks) { return double(ticks) * tick_length; }

} // namespace

void format_tenths(char* out, int size, double seconds)
{
    race_clock c = split_race_time(seconds);
    // The tenths are cut, not rounded: 980 milliseconds show as .9.
    snprintf(out, size_t(size), "%d:%02d.%d", c.minutes, c.seconds, c.milliseconds / 100);
}

void format_thousandths(char* out, int size, double seconds)
{
    race_clock c = split_race_time(seconds);
    snprintf(out, size_t(size), "%d:%02d.%03d", c.minutes, c.seconds, c.milliseconds);
}

int race_order_index(int slot)
{
    for (int i = 0; i < race_order_count; i++)
        if (race_order[i].slot == slot)
            return i;
    // A slot that is not in the order gives race_order_count, one past the last index, and not -1.
    return race_order_count;
}

void make_pit_board_texts(int slot, pit_board_texts* out)
{
    *out = {};
    const rider_state* rider = slot >= 0 && slot < rider_slot_count ? rider_slots[slot] : nullptr;
    // The texts were cleared above, so a slot without a rider leaves a blank board.
    if (!rider)
        return;
    int i = race_order_index(slot);
    snprintf(out->number, sizeof out->number, "%s", rider_number(rider));
    // Completed laps; the lap being ridden is one more, so a rider with 2 completed shows L3.
    int completed = lap_and_gate(rider);
    if (time_trial_active)
        snprintf(out->place, sizeof out->place, "P%d", i + 1);
    else
        snprintf(out->place, sizeof out->place, "L%d P%d", completed + 1, i + 1);
    // The gap is negative for a rider behind the one ahead, which is why its sign is printed here
    // and make_board_row negates it.
    double gap = ticks_to_seconds(listed_gap_ticks(race_order, race_order_count, i));
    snprintf(out->gap, sizeof out->gap, "%+.1f ", gap);
    // Lap 1 has gates of its own: it is never the last or best lap shown.
    double last = time_trial_active ? ticks_to_seconds(last_lap_ticks)
        : completed >= 2            ? lap_time(rider, completed)
                                    : 0;
    double best =
        time_trial_active ? ticks_to_seconds(best_lap_ticks) : lap_time(rider, best_lap(rider));
    char time[32];
    // Zero means there is no such lap to show, and the text stays empty.
    if (last > 0) {
        format_tenths(time, sizeof time, last);
        snprintf(out->last, sizeof out->last, "Last - %s ", time);
    }
    if (best > 0) {
        format_tenths(time, sizeof time, best);
        snprintf(out->best, sizeof out->best, "Best - %s", time);
    }
}

void make_blue_flag_text(int slot, char out[blue_flag_text_size])
{
    // Set before any early return, so the caller gets an empty string when no flag is due.
    out[0] = 0;
    int s = race_order_index(slot);
    int first = first_lap_entries, lap = normal_lap_entries;
    // Without laps nobody can lap anybody.
    if (race_order_count < 2 || s >= race_order_count || lap <= 0)
        return;
    const race_order_entry& own = race_order[s];
    const rider_state* rider = entry_rider(own);
    // progress counts gates passed; below first_lap_entries the rider is still on the opening lap
    // and gets no flag.
    if (!rider || own.progress < first)
        return;
    size_t length = 0;
    // Only riders listed ahead can be lapping this one. Skipping those without more progress also
    // keeps the division below from working on a negative number.
    for (int j = 0; j < s; j++) {
        const race_order_entry& ahead = race_order[j];
        const rider_state* other = entry_rider(ahead);
        if (!other || ahead.progress <= own.progress)
            continue;
        // The gate of the rider ahead's last, moved back by whole laps to one the own rider
        // has passed.
        long long g = (long long)ahead.progress -
            (long long)lap * ((ahead.progress - own.progress - 1) / lap + 1) - 1;
        // With 10 gates to a lap, own progress 25 and 32 for the rider ahead, g is 32 - 10 * (6 /
        // 10 + 1) - 1 = 21. It falls between own.progress - lap and own.progress - 1, so it is a
        // gate the watched rider has already reached.
        int f = gate_time(rider, g);
        if (f < 0 || ahead.last_gate_tick < f ||
            ticks_to_seconds((long long)own.last_gate_tick - f) > blue_flag_recent)
            continue;
        // How long after the watched rider the other one came through the same place, a lap or
        // more further on. If the watched rider passed at 100.0 s and the other at 102.5 s, the
        // text shows 2.5.
        double u = ticks_to_seconds((long long)ahead.last_gate_tick - f);
        // The room test comes before the write, so nothing is cut off and snprintf's result is the
        // length really added.
        if (u > 0 && u <= blue_flag_warning && length + blue_flag_room <= blue_flag_text_size - 1)
            length += size_t(snprintf(out + length, blue_flag_text_size - length, " %.5s (%.1f) ",
                rider_number(other), u));
    }
}

int make_start_texts(char lines[2][hud_line_size])
{
    double t = ticks_to_seconds(race_tick);
    // The return value is the number of lines filled: 0 once the opening seconds are over, 1 for a
    // series event, otherwise 2.
    if (!(t < start_text_seconds))
        return 0;
    // Both indexes are checked before series_list is read. The event's name then stands in place
    // of the track name and race length.
    if (current_series >= 0 && current_series < series_count && current_series_event >= 0 &&
        current_series_event < series_list[current_series].event_count) {
        const char* name = series_list[current_series].events[current_series_event].name;
        snprintf(lines[0], hud_line_size, "%s", name ? name : "");
        return 1;
    }
    snprintf(lines[0], hud_line_size, "%s", track_display_name ? track_display_name : "");
    // With no time limit the extra laps are the whole race.
    if (race_time_ticks <= 0) {
        snprintf(lines[1], hud_line_size, "%d laps", race_extra_laps);
    } else {
        // Adding 0.5 rounds to the nearest minute, so a limit of 1199.9 s reads 20 minutes and not
        // 19.
        int minutes = int(ticks_to_seconds(race_time_ticks) / 60 + 0.5);
        if (race_extra_laps >= 1)
            snprintf(lines[1], hud_line_size, "%d minutes + %d laps", minutes, race_extra_laps);
        else
            snprintf(lines[1], hud_line_size, "%d minutes", minutes);
    }
    return 2;
}

const race_order_entry* results_board_list()
{
    const race_order_entry* list = results_written ? results_list : race_order;
    // Checked before list[0] is read, since an empty order has no leader.
    if (race_order_count <= 0)
        return nullptr;
    rider_state* leader = entry_rider(list[0]);
    // There is no board until the leader has finished, whichever list is used.
    return leader && rider_finished(leader) ? list : nullptr;
}

int make_board_row(const race_order_entry* list, int i, board_row_texts* out)
{
    rider_state* rider = entry_rider(list[i]);
    // Before the results are written, riders still on the track are left out; afterwards everyone
    // in the list with a rider gets a row.
    if (!rider || (!results_written && !rider_finished(rider)))
        return 0;
    snprintf(out->position, sizeof out->position, "%d", i + 1);
    snprintf(out->number, sizeof out->number, "%3s", rider_number(rider));
    snprintf(out->laps, sizeof out->laps, "L%d", laps_completed(list[i].progress));
    // Time behind the rider ahead; the leader's lead shows as 0.
    int behind = -listed_gap_ticks(list, race_order_count, i);
    snprintf(out->gap, sizeof out->gap, "%7.3f", ticks_to_seconds(behind > 0 ? behind : 0));
    int best = best_lap(rider);
    format_thousandths(out->best_time, sizeof out->best_time, lap_time(rider, best));
    snprintf(out->best_lap, sizeof out->best_lap, "(%d)", best);
    return 1;
}

int make_penalty_line(const race_order_entry& entry, char out[hud_line_size])
{
    const rider_state* rider = entry_rider(entry);
    int passed = rider ? gates_passed(rider) : 0;
    // At least one gate is needed, as passed - 1 is used as a gate index below.
    if (passed < 1)
        return 0;
    int own = gate_time(rider, passed - 1);
    // The entry's time is later than the rider's own time at the last gate only when a penalty has
    // been added; otherwise there is no line.
    if (entry.last_gate_tick <= own)
        return 0;
    int length = snprintf(out, hud_line_size, "%3s penalized ", rider_number(rider));
    // Laps by the gates really passed minus laps credited in the entry: 5 against 4 adds "1 lap ".
    int lost = laps_completed(passed) - laps_completed(entry.progress);
    if (lost > 0 && length < hud_line_size)
        length += snprintf(out + length, size_t(hud_line_size - length), "%d %s ", lost,
            lost == 1 ? "lap" : "laps");
    // snprintf returns the length it wanted, which can exceed the buffer, so length is tested
    // before each append to keep the remaining size positive.
    if (length < hud_line_size)
        snprintf(out + length, size_t(hud_line_size - length), "%.2f seconds for cutting track",
            ticks_to_seconds((long long)entry.last_gate_tick - own));
    return 1;
}

// At most 9 lines are written: one each for FPS, time and ping, and six counters.
// max_statistics_lines must not be less.
int make_statistics_lines(char lines[max_statistics_lines][hud_line_size])
{
    int n = 0;
    if (draw_fps) {
        // Before the first frame has advanced there is no rate to show.
        int fps = frame_advance_max > 0 ? int(1 / frame_advance_max) : 0;
        snprintf(lines[n++], hud_line_size, "FPS - %d", fps);
    }
    // Starts a new range even when FPS is not shown. A second call before the next frame would
    // find no advance and show 0.
    frame_advance_max = 0;
    frame_advance_min = 1;
    if (draw_time) {
        char time[32];
        long long ticks = (long long)race_tick - race_start_tick;
        // Before race_start_tick the difference is negative, and the time is held at 0.
        format_tenths(time, sizeof time, ticks_to_seconds(ticks > 0 ? ticks : 0));
        snprintf(lines[n++], hud_line_size, "Time - %s ", time);
    }
    if (draw_ping && net_client.socket >= 0 && net_client.client_slot >= 0 &&
        net_client.client_slot < rider_slot_count) {
        long long ping = remote_rider_tables[net_client.client_slot].ping;
        // Negative when the local clock is ahead of the last tick heard from the server.
        long long offset = (long long)net_client.last_server_tick - race_tick;
        snprintf(lines[n++], hud_line_size, "Ping - %dms (%dms offset)",
            int(ticks_to_seconds(ping) * 1000), int(ticks_to_seconds(offset) * 1000));
    }
    if (draw_render_stats) {
        const terrain_data* t = active_terrain;
        // Without a terrain its two counters read 0. The order must match names below and the
        // places in render_maxima.
        int counters[6] = {t ? t->fan_vertex_count : 0, model_triangles_drawn, billboards_drawn,
            t ? t->decal_quad_count : 0, texture_switches, program_switches};
        static const char* const names[6] = {"Ground polygons", "Model polygons", "Billboards",
            "Decals", "Texture Changes", "Shader Changes"};
        for (int k = 0; k < 6; k++) {
            // A maximum grows only while the statistics are shown, and lasts until
            // reset_render_maxima.
            if (counters[k] > render_maxima[k])
                render_maxima[k] = counters[k];
            snprintf(lines[n++], hud_line_size, "%s - %d max=%d", names[k], counters[k],
                render_maxima[k]);
        }
    }
    return n;
}

void reset_render_maxima()
{
    for (int& m : render_maxima)
        m = 0;
}

int visible_console_count()
{
    int n = console_ring.visible_count;
    // Kept within 0 and console_line_count, so a visible line never maps to the same ring place as
    // another.
    return n < 0 ? 0 : n > console_line_count ? console_line_count : n;
}

namespace {
int visible_console_index(int k)
{
    int back = visible_console_count() - k; // 1 is the newest
    // k runs from 0, the oldest visible line, to the count minus 1. With next_line 2, five visible
    // lines and k 0, back is 5 and the sum -3; C++ keeps the sign in %, so the length is added and
    // the remainder taken again, giving console_line_count - 3.
    return ((console_ring.next_line - back) % console_line_count + console_line_count) %
        console_line_count;
}
} // namespace

const char* visible_console_line(int k) { return console_ring.lines[visible_console_index(k)]; }

int visible_console_continues(int k)
{
    // The top visible line is reported as a start whatever the ring says, since the line it might
    // continue is not in view.
    return k == 0 ? int(line_starts) : console_ring.continues[visible_console_index(k)];
}

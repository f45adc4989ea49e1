// Standings files and meeting standings of the points series.
#include "race/series_standings.h"

#include "platform/log.h"
#include "race/point_series.h"
#include "race/series_tokens.h"
#include "resources/console.h"
#include "resources/stream.h"
#include "resources/whole_file.h"

void read_series_standings(series* s)
{
    s->events_done = 0;
    stream* in = stream_open(s->standings_name, "rb");
    if (!in)
        return;
    token_reader tokens;
    begin_tokens(&tokens, in);
    int participants = s->robot_count + 1;
    for (int e = 0; e < s->event_count; e++) {
        int* places = s->events[e].places;
        for (int p = 0; p < participants; p++) {
            int place;
            if (!read_int_token(&tokens, &place) || place < 1 || place > participants) {
                // Only complete events count; the end of the file after one is no fault.
                if (p > 0 || tokens.next >= 0)
                    log_printf("Standings %.900s: %d complete events\n", s->standings_name,
                        s->events_done);
                stream_close(in);
                return;
            }
            places[p] = place - 1;
        }
        s->events_done = e + 1;
    }
    stream_close(in);
}

int write_series_standings(const series* s)
{
    whole_file file;
    begin_whole_file(&file, s->standings_name);
    for (int e = 0; e < s->events_done; e++) {
        for (int p = 0; p <= s->robot_count; p++)
            whole_file_printf(&file, "%d ", s->events[e].places[p] + 1);
        whole_file_printf(&file, "\n");
    }
    if (commit_whole_file(&file))
        return 1;
    console_print_wrapped(("Points not saved: " + describe_failure(file)).c_str());
    return 0;
}

void compute_meeting_standings(series* s)
{
    int participants = s->robot_count + 1;
    long long totals[series_table_size] = {};
    for (int e = 0; e < s->events_done; e++) {
        series_event& event = s->events[e];
        for (int p = 0; p < participants; p++)
            totals[p] += event.points[event.places[p]];
        if (!closes_meeting(&event))
            continue;
        // Highest total first, then the better place in this event, then the lower number.
        bool ranked[series_table_size] = {};
        for (int place = 0; place < participants; place++) {
            int best = -1;
            for (int p = 0; p < participants; p++) {
                if (ranked[p])
                    continue;
                if (best < 0 || totals[p] > totals[best] ||
                    (totals[p] == totals[best] && event.places[p] < event.places[best]))
                    best = p;
            }
            ranked[best] = true;
            event.meeting_standing[best] = place;
        }
        // The next meeting counts only its own events.
        for (int p = 0; p < participants; p++)
            totals[p] = 0;
    }
}

int reset_series_points(int index)
{
    if (index < 0 || index >= series_count)
        return 0;
    series* s = &series_list[index];
    // No file is no event done: a file of no events would be empty, like one cut short.
    whole_file file;
    if (!remove_saved_file(&file, s->standings_name)) {
        console_print_wrapped(("Points not reset: " + describe_failure(file)).c_str());
        return 0;
    }
    s->events_done = 0;
    compute_meeting_standings(s);
    return 1;
}

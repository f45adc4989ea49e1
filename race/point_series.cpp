// Reading the points series files at start-up. A file is taken whole or not at all: any token
// that is missing or out of range, or a track the game does not have, leaves the series out.
#include "race/point_series.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/log.h"
#include "platform/memory.h"
#include "race/series_standings.h"
#include "race/series_tokens.h"
#include "resources/file_index.h"
#include "resources/intern.h"
#include "resources/start_settings.h"
#include "resources/stream.h"
#include "terrain/track_loader.h"

series* series_list = nullptr;
int series_count = 0;
int current_series = -1;
int current_series_event = -1;

namespace {

const char series_suffix[] = ".series";
const char standings_suffix[] = "_standings";
const char* const skill_names[] = {"Novice", "Amateur", "Expert"};
const int expert_skill = 2;
// A race's length is counted in ticks of an int: 7680 ticks a minute.
const int ticks_per_minute = 60 * 128;
const int max_minutes = INT_MAX / ticks_per_minute;

bool ends_with(const char* text, const char* suffix)
{
    size_t n = strlen(text), m = strlen(suffix);
    return n >= m && memcmp(text + n - m, suffix, m) == 0;
}

int find_track_folder(const std::string& name)
{
    for (int i = 0; i < track_list.count; i++)
        if (track_list.folders[i] && name == track_list.folders[i])
            return i;
    return -1;
}

int read_int_in(token_reader* in, int* value, int low, int high)
{
    return read_int_token(in, value) && *value >= low && *value <= high;
}

// The largest points value of a table of 40, as a magnitude.
long long largest_points(const int* points)
{
    long long largest = 0;
    for (int i = 0; i < series_points_read; i++)
        largest = std::max(largest, std::llabs((long long)points[i]));
    return largest;
}

struct parsed_event {
    std::string name;
    series_event record;
};

// One event: name, track, minutes and laps, 40 points, 40 meeting points.
const char* read_event(token_reader* in, parsed_event* event)
{
    series_event& e = event->record;
    memset(&e, 0, sizeof e);
    std::string track;
    if (!read_name_token(in, &event->name) || !read_name_token(in, &track))
        return "bad event name or track";
    e.track = find_track_folder(track);
    if (e.track < 0)
        return "unknown track";
    if (debug_level >= 1)
        log_printf("  event %s (%s)\n", track.c_str(), event->name.c_str());
    if (!read_int_in(in, &e.minutes, 0, max_minutes) || !read_int_in(in, &e.laps, 0, INT_MAX))
        return "bad minutes or laps";
    for (int i = 0; i < series_points_read; i++)
        if (!read_int_token(in, &e.points[i]))
            return "bad points";
    for (int i = 0; i < series_points_read; i++)
        if (!read_int_token(in, &e.meeting_points[i]))
            return "bad meeting points";
    if (debug_level >= 1)
        log_printf("  event %s (%s)\n", track.c_str(), event->name.c_str());
    return nullptr;
}

// Fills s from a parse that succeeded; names are kept only now, so a rejected file keeps none.
void keep_series(series* s, const std::string& title, std::vector<parsed_event>& events)
{
    s->title = intern_name(title.c_str());
    s->event_count = (int)events.size();
    s->events = (series_event*)xmalloc(events.size() * sizeof(series_event) + 1);
    for (size_t i = 0; i < events.size(); i++) {
        s->events[i] = events[i].record;
        s->events[i].name = intern_name(events[i].name.c_str());
    }
}

} // namespace

int closes_meeting(const series_event* event) { return event->meeting_points[0] != 0; }

int read_series_file(stream* file, const char* file_name, series* out, const char** reason)
{
    token_reader in;
    begin_tokens(&in, file);
    std::string title, skill;
    series s = {};
    if (!read_name_token(&in, &title)) {
        *reason = "bad title";
        return 0;
    }
    if (debug_level >= 1)
        log_printf("series %s (%s)\n", file_name, title.c_str());
    if (!read_int_in(&in, &s.robot_count, 0, max_series_robots) || !read_word_token(&in, &skill)) {
        *reason = "bad robot count or skill";
        return 0;
    }
    s.skill = expert_skill; // the match is exact: any other word is Expert
    for (int k = 0; k < 3; k++)
        if (skill == skill_names[k])
            s.skill = k;
    for (int k = 0; k < s.robot_count; k++) {
        if (!read_int_in(&in, &s.robot_numbers[k], 0, max_robot_number)) {
            *reason = "bad robot number";
            return 0;
        }
    }
    int event_count;
    if (!read_int_in(&in, &event_count, 0, INT_MAX)) {
        *reason = "bad event count";
        return 0;
    }
    // Events are kept as they are read, so a count the file does not hold reserves nothing.
    std::vector<parsed_event> events;
    long long points_bound = 0, meeting_bound = 0;
    for (int i = 0; i < event_count; i++) {
        events.emplace_back();
        if ((*reason = read_event(&in, &events.back())))
            return 0;
        // No total of points or meeting points may leave the range of an int.
        points_bound += largest_points(events.back().record.points);
        meeting_bound += largest_points(events.back().record.meeting_points);
        if (points_bound > INT_MAX || meeting_bound > INT_MAX) {
            *reason = "points that overflow a total";
            return 0;
        }
    }
    keep_series(&s, title, events);
    *out = s;
    return 1;
}

void load_point_series()
{
    for (int i = 0; i < series_count; i++)
        free(series_list[i].events);
    series_count = 0;
    current_series = current_series_event = -1;
    const char* const* names = list_data_files();
    int n = 0;
    for (int i = 0; names && names[i]; i++)
        n += ends_with(names[i], series_suffix);
    free(series_list);
    series_list = (series*)xmalloc(sizeof(series) * n + 1);
    for (int i = 0; names && names[i]; i++) {
        if (!ends_with(names[i], series_suffix))
            continue;
        std::string name = std::string("@") + names[i];
        stream* in = stream_open(name.c_str(), "rb");
        if (!in)
            continue;
        series* s = &series_list[series_count];
        const char* reason = nullptr;
        int ok = read_series_file(in, names[i], s, &reason);
        stream_close(in);
        if (!ok) {
            log_printf("Series file %.900s left out: %s\n", names[i], reason);
            continue;
        }
        s->standings_name = intern_name((name + standings_suffix).c_str());
        read_series_standings(s);
        compute_meeting_standings(s);
        series_count++;
    }
}

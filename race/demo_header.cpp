// The demo header: "ZR06 riders limit laps start", the track folder, then per rider its bike and
// textures on one '|' line, its number, its name and a blank line.
#include "race/demo_header.h"

#include "bike/race_clock.h"
#include "bike/rider_accessors.h"
#include "race/demo_files.h"
#include "race/net_client.h"
#include "race/race_order.h"
#include "resources/data_name.h"
#include "resources/intern.h"
#include "resources/stream.h"
#include "terrain/track_loader.h"

#include <cctype>
#include <cstdio>
#include <cstring>

namespace {

constexpr int rider_texture_fields = 5; // bike, rider, bike, wheel and head textures

// A line feed would end the line early and a '|' would move the fields along.
void put_field(stream* out, const char* text, char after)
{
    char field[max_demo_header_field + 1];
    int n = 0;
    for (; text && text[n] && n < max_demo_header_field; n++)
        field[n] = text[n] == '\n' || text[n] == '|' ? '_' : text[n];
    field[n] = 0;
    stream_puts(out, field);
    stream_putc(out, after);
}

// One line of at most max_demo_line characters with its "\n", which is left off; 0 when the line
// is longer or the file ends before its "\n".
int read_line(stream* in, char* line, long long* counted)
{
    for (int n = 0;;) {
        int c = stream_getc(in);
        if (c < 0)
            return 0;
        ++*counted;
        if (c == '\n') {
            line[n] = 0;
            return 1;
        }
        if (n == max_demo_line - 1)
            return 0;
        line[n++] = char(c);
    }
}

// As scanf's "%d" would read it, saturated far outside every range the header allows.
int read_number(const char** at, long long* value)
{
    const char* p = *at;
    while (isspace((unsigned char)*p))
        p++;
    bool negative = *p == '-';
    if (*p == '-' || *p == '+')
        p++;
    if (!isdigit((unsigned char)*p))
        return 0;
    long long v = 0;
    for (; isdigit((unsigned char)*p); p++)
        v = v > (1LL << 40) ? v : v * 10 + (*p - '0');
    *value = negative ? -v : v;
    *at = p;
    return 1;
}

const char* interned_or_null(const char* text) { return text[0] ? intern_name(text) : nullptr; }

// "bike|rider|bike|wheel|head": text after a fifth '|' is ignored, missing fields stay null.
void read_texture_fields(char* line, demo_rider* rider)
{
    const char** fields[rider_texture_fields] = {&rider->bike, &rider->rider_texture,
        &rider->bike_texture, &rider->wheel_texture, &rider->head_texture};
    char* at = line;
    for (int i = 0; i < rider_texture_fields && at; i++) {
        char* bar = strchr(at, '|');
        if (bar)
            *bar = 0;
        *fields[i] = interned_or_null(at);
        at = bar ? bar + 1 : nullptr;
    }
}

// A file's textures must name game data; others fall back to the default. Checked once the
// header is whole, so a refused file logs its fault alone.
void check_texture_names(int ordinal, demo_rider* rider)
{
    struct field {
        const char** name;
        const char* kind;
    } fields[] = {{&rider->rider_texture, "riding gear"}, {&rider->bike_texture, "bike graphics"},
        {&rider->wheel_texture, "wheel graphics"}, {&rider->head_texture, "helmet"}};
    for (const field& f : fields) {
        char what[64];
        snprintf(what, sizeof what, "Demo rider %d's %s", ordinal + 1, f.kind);
        *f.name = outside_data_name(*f.name, what);
    }
}

} // namespace

void write_demo_header(stream* out, const int* slots, int count)
{
    stream_printf(out, "ZR%02d %d %d %d %d\n", demo_file_version, count, race_time_ticks,
        race_extra_laps, race_start_tick);
    put_field(out, track_folder, '\n');
    bool online = net_client.socket >= 0;
    for (int i = 0; i < count; i++) {
        int s = slots[i];
        const rider_state* rider = rider_slots[s];
        const remote_rider_row& row = remote_rider_tables[s];
        put_field(out, rider_bike_name(rider), '|');
        put_field(out, online ? row.rider_texture : riding_gear_texture_name(rider), '|');
        put_field(out, online ? row.bike_texture : bike_texture_name(rider), '|');
        put_field(out, online ? row.wheel_texture : wheel_texture_name(rider), '|');
        put_field(out, online ? row.head_texture : helmet_texture_name(rider), '\n');
        put_field(out, rider_number(rider), '\n');
        put_field(out, row.name, '\n');
        stream_putc(out, '\n');
    }
}

int read_demo_header(stream* in, int* time_limit, int* laps, int* start_tick, const char** fault)
{
    char line[max_demo_line + 1];
    demo.header_length = 0;
    if (!read_line(in, line, &demo.header_length) || strncmp(line, "ZR", 2) != 0) {
        *fault = "not a demo file";
        return 0;
    }
    long long v[5];
    int numbers = 0;
    for (const char* at = line + 2; numbers < 5 && read_number(&at, &v[numbers]);)
        numbers++;
    if (numbers < 3 || v[0] < 4 || v[0] > demo_file_version) {
        *fault = "unknown version";
        return 0;
    }
    if (v[1] < 0 || v[1] > rider_slot_count || v[2] < 0 || v[2] > demo_tick_limit ||
        (numbers > 3 && (v[3] < 0 || v[3] > laps_not_fixed)) ||
        (numbers > 4 && (v[4] < 0 || v[4] > demo_tick_limit))) {
        *fault = "a number out of range";
        return 0;
    }
    demo.version = int(v[0]);
    demo.rider_count = int(v[1]);
    *time_limit = int(v[2]);
    if (numbers > 3)
        *laps = int(v[3]);
    *start_tick = numbers > 4 ? int(v[4]) : demo_start_tick_default;
    *fault = "cut short";
    if (!read_line(in, line, &demo.header_length))
        return 0;
    demo.track_name = intern_name(line);
    for (int r = 0; r < demo.rider_count; r++) {
        demo_rider& rider = demo_rider_tables[r];
        if (!read_line(in, line, &demo.header_length))
            return 0;
        read_texture_fields(line, &rider);
        if (!read_line(in, line, &demo.header_length))
            return 0;
        memcpy(rider.number, line, strnlen(line, sizeof rider.number - 1));
        if (demo.version < demo_file_version)
            continue;
        if (!read_line(in, line, &demo.header_length))
            return 0;
        rider.name = interned_or_null(line);
        do {
            if (!read_line(in, line, &demo.header_length))
                return 0;
        } while (line[0]);
    }
    for (int r = 0; r < demo.rider_count; r++)
        check_texture_names(r, &demo_rider_tables[r]);
    *fault = nullptr;
    return 1;
}

// Reading and writing the timing_gates file: "startinggate:" lines, "checkpoints:" gates, then
// the "firstlap:" and "normallap:" entries.
#include "terrain/timing_gates.h"

#include "platform/log.h"
#include "platform/memory.h"
#include "resources/angles.h"
#include "resources/console.h"
#include "resources/start_settings.h"
#include "resources/stream.h"
#include "resources/stream_scanf.h"
#include "resources/whole_file.h"
#include "terrain/track_file_text.h"
#include "terrain/track_loader.h"
#include "terrain/track_objects.h"

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

// Owned here: store_course allocates it and free_timing_gates releases it. Null while the track
// has no accepted timing.
gate* gate_list = nullptr;
int gate_count = 0;
// Both laps in one array: first_lap_entries entries of the first lap, then normal_lap_entries of
// the normal lap. An entry is a gate index, with gate_no_segment added when passing that gate ends
// no segment.
int* gate_sequence = nullptr;
int first_lap_entries = 0;
int normal_lap_entries = 0;
// Counts the first lap's entries below gate_no_segment, that is, those that end a segment.
int first_lap_segments = 0;
int normal_lap_segments = 0;
// Kept apart from the gates: free_timing_gates leaves the start positions alone, and they remain
// when the rest of the file is rejected.
start_position start_positions[max_start_positions];
int start_position_count = 0;

// Shared by reader and writer: a start line without names gets these, and a start whose three
// names equal them is written without names.
const char* const default_start_gate_model = "@startgate.qm";
const char* const default_start_gate_texture = "@startgate.ppm";
const char* const default_start_gate_shape = "@startgate.shp";

namespace {

// The largest entry that still ends a segment.
constexpr int last_segment_entry = gate_no_segment - 1;

// The text, after white space, begins with the keyword followed by white space or its end.
bool begins_with_keyword(const char* text, const char* keyword)
{
    while (isspace((unsigned char)*text))
        text++;
    size_t length = strlen(keyword);
    return strncmp(text, keyword, length) == 0 &&
        (text[length] == 0 || isspace((unsigned char)text[length]));
}

// Brings a finite heading into -pi..pi. Values already in range return untouched, so they pick up
// no rounding. For 3/2 pi, turns is 1.25, floor leaves 0.25, and the result is -pi/2; floor also
// handles negative headings.
float wrap_heading(float h)
{
    if (h >= -pi && h <= pi)
        return h;
    float turns = (h + pi) / (2 * pi);
    turns -= std::floor(turns);
    return turns * (2 * pi) - pi;
}

// The caller must make sure that a place is free and the numbers are finite.
void add_start_position(
    const float values[4], const char* model, const char* texture, const char* shape)
{
    start_position* start = &start_positions[start_position_count++];
    float h = wrap_heading(values[3]);
    memcpy(start->position, values, sizeof(start->position));
    start->heading = h;
    // The start gate object stands 3 units from the start position, opposite to (sin h, cos h):
    // heading 0 puts it at z - 3. The index is kept so that write_start_line can find the object's
    // names.
    start->object_index = add_statue(values[0] - 3 * std::sin(h), values[1],
        values[2] - 3 * std::cos(h), h, model, texture, shape);
}

// The start lines; returns the line that ended them in line, or false at the end of the file.
bool read_start_positions(stream* in, char* line, int size)
{
    static char names[3][1024];
    while (stream_gets(in, line, size)) {
        if (begins_with_keyword(line, "checkpoints:"))
            return true;
        float values[4];
        // Refilled for each line, because sscanf leaves names it does not reach unchanged and the
        // previous line's would carry over.
        strcpy(names[0], default_start_gate_model);
        strcpy(names[1], default_start_gate_texture);
        strcpy(names[2], default_start_gate_shape);
        int fields = sscanf(line, " [ %f %f %f ] %f %1023s %1023s %1023s", &values[0], &values[1],
            &values[2], &values[3], names[0], names[1], names[2]);
        // Any other line, even a blank one, ends the section. The caller then finds no
        // "checkpoints:" in it and gives up the timing, but keeps the starts read so far.
        if (fields < 4)
            return true;
        if (!all_finite(values, 4)) {
            log_printf("Skipping a start position with bad numbers\n");
            continue;
        }
        // Lines past the last start position are read and left out, so the gates behind them
        // are still found.
        if (start_position_count < max_start_positions)
            add_start_position(values, names[0], names[1], names[2]);
    }
    return false;
}

// Up to max_lap_entries integers; counts those that end a segment.
void read_lap_entries(stream* in, std::vector<int>* entries, int* segments)
{
    int value;
    // Stops at the first text that is no number, normally the next keyword. Numbers beyond
    // max_lap_entries stay unread; after the first lap they would be taken for the keyword, and
    // the course is rejected.
    for (int i = 0; i < max_lap_entries && stream_scanf(in, "%d", &value) == 1; i++) {
        entries->push_back(value);
        if (value <= last_segment_entry)
            (*segments)++;
    }
}

// Limits the gate index to the last gate and keeps the no-segment mark. With 4 gates, 5 becomes 3
// and gate_no_segment + 5 becomes gate_no_segment + 3. It needs gate_count to be set and above 0.
int normalise_entry(int v)
{
    if (v < 0)
        return 0;
    if (v <= last_segment_entry)
        return v < gate_count - 1 ? v : gate_count - 1;
    int g = v % gate_no_segment;
    return (g < gate_count - 1 ? g : gate_count - 1) + gate_no_segment;
}

// Gates and laps after the "checkpoints:" keyword; false when the file gives no timing.
bool read_course(stream* in, std::vector<gate>* gates, std::vector<int>* entries, int* first,
    int* first_segments, int* normal_segments)
{
    float v[7];
    while ((int)gates->size() < max_gates &&
        stream_scanf(in, "%f [ %f %f %f ] [ %f %f %f ] ", &v[0], &v[1], &v[2], &v[3], &v[4], &v[5],
            &v[6]) == 7) {
        // One bad gate rejects the whole course: leaving it out would shift the indices that the
        // lap entries use.
        if (!all_finite(v, 7)) {
            log_printf("Bad numbers in timing gate %d\n", (int)gates->size());
            return false;
        }
        gate g = {{v[1], v[2], v[3]}, {v[4], v[5], v[6]}, v[0], 0};
        gates->push_back(g);
    }
    char word[81] = "";
    if (stream_scanf(in, " %80s ", word) != 1)
        word[0] = 0;
    if (strcmp(word, "firstlap:") == 0) {
        read_lap_entries(in, entries, first_segments);
        if (stream_scanf(in, " %80s ", word) != 1)
            word[0] = 0;
    }
    *first = (int)entries->size();
    if (strcmp(word, "normallap:") == 0)
        read_lap_entries(in, entries, normal_segments);
    int normal = (int)entries->size() - *first;
    // Accepts only a course with a gate and, in both laps, at least one entry that ends a segment.
    // store_course relies on this for its sizes and for normalise_entry.
    return !gates->empty() && *first > 0 && normal > 0 && *first_segments > 0 &&
        *normal_segments > 0;
}

// Overwrites the global pointers without freeing them, so free_timing_gates must have run before.
void store_course(const std::vector<gate>& gates, const std::vector<int>& entries, int first,
    int first_segments, int normal_segments)
{
    // Set first, since normalise_entry below limits the entries by it.
    gate_count = (int)gates.size();
    gate_list = static_cast<gate*>(xmalloc(gates.size() * sizeof(gate)));
    memcpy(gate_list, gates.data(), gates.size() * sizeof(gate));
    gate_sequence = static_cast<int*>(xmalloc(entries.size() * sizeof(int)));
    for (size_t i = 0; i < entries.size(); i++)
        gate_sequence[i] = normalise_entry(entries[i]);
    first_lap_entries = first;
    normal_lap_entries = (int)entries.size() - first;
    first_lap_segments = first_segments;
    normal_lap_segments = normal_segments;
}

void write_start_line(whole_file* writer, const start_position* start)
{
    const char* names[3] = {
        default_start_gate_model, default_start_gate_texture, default_start_gate_shape};
    // The names are taken from the placed object as it is now; an index outside the object list
    // falls back to the defaults.
    if (start->object_index >= 0 && start->object_index < track_object_list.count) {
        const track_object* object = get_track_object(start->object_index);
        names[0] = name_or_null(object->model_name);
        names[1] = name_or_null(object->texture_name);
        names[2] = name_or_null(object->shape_name);
    }
    whole_file_printf(
        writer, "[%f %f %f]", start->position[0], start->position[1], start->position[2]);
    whole_file_printf(writer, " %f", start->heading);
    if (strcmp(names[0], default_start_gate_model) == 0 &&
        strcmp(names[1], default_start_gate_texture) == 0 &&
        strcmp(names[2], default_start_gate_shape) == 0)
        whole_file_printf(writer, "\n");
    else
        whole_file_printf(writer, " %s %s %s\n", names[0], names[1], names[2]);
}

} // namespace

// May be called repeatedly, as the pointers become null and free accepts null.
void free_timing_gates()
{
    free(gate_list);
    free(gate_sequence);
    gate_list = nullptr;
    gate_sequence = nullptr;
    gate_count = 0;
    first_lap_entries = normal_lap_entries = 0;
    first_lap_segments = normal_lap_segments = 0;
}

// The old timing goes first, so a missing or rejected file leaves the track without gates. Gates
// and laps are collected in local vectors and reach the globals only once the whole course is
// accepted.
void parse_timing_gates(const char* file_name)
{
    free_timing_gates();
    start_position_count = 0;
    stream* in = stream_open(file_name, "rb");
    if (!in)
        return;

    static char line[1024];
    char word[81] = "";
    const char* keyword_text = word;
    bool have_text = stream_scanf(in, " %80s ", word) == 1;
    // The file may open with the start section or directly with "checkpoints:". After a start
    // section the keyword is in line, not in word, so keyword_text is switched.
    if (have_text && strcmp(word, "startinggate:") == 0) {
        have_text = read_start_positions(in, line, sizeof(line));
        keyword_text = line;
    }
    std::vector<gate> gates;
    std::vector<int> entries;
    int first = 0, first_segments = 0, normal_segments = 0;
    bool accepted = have_text && begins_with_keyword(keyword_text, "checkpoints:") &&
        read_course(in, &gates, &entries, &first, &first_segments, &normal_segments);
    stream_close(in);
    if (!accepted) {
        log_printf("No timing on this track: '%.900s' has no gates or laps\n", file_name);
        return;
    }
    store_course(gates, entries, first, first_segments, normal_segments);
    if (debug_level >= 1)
        log_printf("Found %d timing gates, first lap has %d gates, normal lap has %d\n", gate_count,
            first_lap_entries, normal_lap_entries);
}

// Writes the sections in the order parse_timing_gates expects and leaves out empty ones. It
// returns 0 only if the file cannot be begun, and the caller still has to commit it.
int write_timing_gates_file(whole_file* file, const char* file_name)
{
    whole_file& writer = *file;
    if (!begin_whole_file(&writer, file_name))
        return 0;
    if (start_position_count) {
        whole_file_printf(&writer, "startinggate:\n");
        for (int i = 0; i < start_position_count; i++)
            write_start_line(&writer, &start_positions[i]);
    }
    if (gate_count) {
        whole_file_printf(&writer, "checkpoints:\n");
        for (int i = 0; i < gate_count; i++) {
            const gate* g = &gate_list[i];
            whole_file_printf(&writer, "%f ", g->radius);
            whole_file_printf(
                &writer, "[%f %f %f]", g->position[0], g->position[1], g->position[2]);
            whole_file_printf(&writer, " ");
            whole_file_printf(
                &writer, "[%f %f %f]", g->direction[0], g->direction[1], g->direction[2]);
            whole_file_printf(&writer, "\n");
        }
    }
    if (first_lap_entries) {
        whole_file_printf(&writer, "firstlap:\n");
        for (int i = 0; i < first_lap_entries; i++)
            whole_file_printf(&writer, "%d ", gate_sequence[i]);
        whole_file_printf(&writer, "\n");
    }
    if (normal_lap_entries) {
        whole_file_printf(&writer, "normallap:\n");
        // The normal lap's entries lie behind those of the first lap in the shared array.
        for (int i = 0; i < normal_lap_entries; i++)
            whole_file_printf(&writer, "%d ", gate_sequence[first_lap_entries + i]);
        whole_file_printf(&writer, "\n");
    }
    return 1;
}

int write_timing_gates(const char* file_name)
{
    whole_file file;
    // The commit happens only after the file was begun and its text handed over.
    return write_timing_gates_file(&file, file_name) && commit_whole_file(&file);
}

int save_timing_gates()
{
    std::string name = track_file_name("timing_gates");
    if (!write_timing_gates(name.c_str())) {
        console_print("Can't open 'timing_gates'\n");
        return 0;
    }
    return 1;
}

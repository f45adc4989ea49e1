// Line files: "ct03", the segment count, then per segment its line count and per line nine
// statistics and its samples. Read through the search folders (a track may ship seed lines),
// written whole into the per-user folder.
#include "race/line_files.h"

#include "bike/line_sample.h"
#include "platform/log.h"
#include "platform/memory.h"
#include "race/line_library.h"
#include "resources/start_settings.h"
#include "resources/stream.h"
#include "resources/stream_scanf.h"
#include "resources/whole_file.h"
#include "terrain/clamp.h"
#include "terrain/track_loader.h"

#include <cmath>
#include <cstdlib>
#include <string>

int line_learning = 0;
int line_skill = -1;
const char* const line_file_names[line_skill_count] = {
    "lines_novice", "lines_amateur", "lines_expert"};

namespace {

// Bounds on what a file may claim: far beyond any real segment, small enough to allocate.
const int most_line_samples = 65536;
const int most_segment_lines = 65536;
// What the statistics are kept within; halving keeps the averages.
const int most_line_sum = 100000000;
const int most_line_runs = 65535;
const int most_halvings = 17;

bool read_sample(stream* in, line_sample* s)
{
    if (stream_scanf(in, " [ %f %f %f ] %f %f ", &s->x, &s->y, &s->z, &s->speed, &s->pitch) != 5)
        return false;
    return std::isfinite(s->x) && std::isfinite(s->y) && std::isfinite(s->z) &&
        std::isfinite(s->speed) && std::isfinite(s->pitch);
}

// Halves runs and sums until they fit, keeping sum / tests.
void normalise_statistics(line_slot* slot)
{
    for (int k = 0; k < most_halvings &&
         (slot->two_segment_sum > most_line_sum || slot->tests > most_line_runs ||
             slot->fails > most_line_runs);
         k++) {
        int h = slot->tests / 2;
        if (h != 0) {
            slot->own_sum = h * (slot->own_sum / slot->tests);
            slot->two_segment_sum = h * (slot->two_segment_sum / slot->tests);
            slot->tests = h;
        }
        slot->fails /= 2;
    }
    slot->own_sum = clamp_int(slot->own_sum, 0, most_line_sum);
    slot->two_segment_sum = clamp_int(slot->two_segment_sum, 0, most_line_sum);
    slot->tests = clamp_int(slot->tests, 0, most_line_runs);
    slot->fails = clamp_int(slot->fails, 0, most_line_runs);
}

} // namespace

int read_line_slot(stream* in, line_slot* slot)
{
    int v[9];
    if (stream_scanf(in, " %d %d %d %d %d %d %d %d %d ", &v[0], &v[1], &v[2], &v[3], &v[4], &v[5],
            &v[6], &v[7], &v[8]) != 9)
        return 0;
    int count = v[0];
    if (count < 1 || count > most_line_samples)
        return 0;
    if (!slot) {
        line_sample dropped;
        for (int i = 0; i < count; i++)
            if (!read_sample(in, &dropped))
                return 0;
        return 1;
    }
    line_sample* samples = static_cast<line_sample*>(xmalloc((size_t)count * sizeof(line_sample)));
    for (int i = 0; i < count; i++) {
        if (!read_sample(in, &samples[i])) {
            free(samples);
            return 0;
        }
    }
    empty_line_slot(slot);
    slot->samples = samples;
    slot->count = count;
    slot->own_time = v[1];
    slot->two_segment_time = v[2];
    // Runs and sums only ever grow from 0; a negative one would divide by zero in the score.
    slot->tests = v[3] < 0 ? 0 : v[3];
    slot->own_minimum = v[4];
    slot->two_segment_minimum = v[5];
    slot->own_sum = v[6] < 0 ? 0 : v[6];
    slot->two_segment_sum = v[7] < 0 ? 0 : v[7];
    slot->fails = v[8] < 0 ? 0 : v[8];
    normalise_statistics(slot);
    slot->id = ++line_id_counter;
    return 1;
}

int write_line_library(const char* file_name)
{
    if (!line_library)
        return 0;
    whole_file writer;
    if (!begin_whole_file(&writer, file_name))
        return 0;
    whole_file_printf(&writer, "ct03 %d\n", line_segment_count);
    for (int s = 0; s < line_segment_count; s++) {
        const line_slot* block = line_block(s);
        int filled = 0;
        for (int i = 0; i < line_slots_per_segment; i++)
            filled += block[i].count > 0;
        whole_file_printf(&writer, "%d\n", filled);
        for (int i = 0; i < line_slots_per_segment; i++) {
            const line_slot& l = block[i];
            if (l.count <= 0)
                continue;
            whole_file_printf(&writer, "%d %d %d %d %d %d %d %d %d\n", l.count, l.own_time,
                l.two_segment_time, l.tests, l.own_minimum, l.two_segment_minimum, l.own_sum,
                l.two_segment_sum, l.fails);
            for (int k = 0; k < l.count; k++) {
                const line_sample& p = l.samples[k];
                whole_file_printf(&writer, "[%f %f %f] %f %f\n", p.x, p.y, p.z, p.speed, p.pitch);
            }
        }
    }
    return commit_whole_file(&writer);
}

void write_line_file(const char* file_name)
{
    if (line_learning && line_library && track_folder)
        write_line_library(track_file_name(file_name).c_str());
}

void clear_line_library()
{
    // A failed track load leaves neither.
    if (!line_library || !track_folder)
        return;
    if (line_skill >= 0 && line_skill < line_skill_count)
        write_line_file(line_file_names[line_skill]);
    for (int i = 0; i < line_segment_count * line_slots_per_segment; i++)
        empty_line_slot(&line_library[i]);
}

void load_line_file(int skill)
{
    if (!line_library || !track_folder || skill < 0 || skill >= line_skill_count)
        return;
    line_skill = skill;
    stream* in = stream_open(track_file_name(line_file_names[skill]).c_str(), "rb");
    if (!in)
        return;
    int segments;
    if (stream_scanf(in, "ct03 %d ", &segments) != 1 || segments != line_segment_count) {
        stream_close(in);
        return;
    }
    // The first record that fails leaves the rest unread: it would be read out of step.
    bool whole = true;
    for (int s = 0; s < segments && whole; s++) {
        int n;
        if (stream_scanf(in, " %d ", &n) != 1 || n < 0 || n > most_segment_lines)
            break;
        if (debug_level >= 1)
            log_printf("%d: %d\n", s, n);
        line_slot* block = line_block(s);
        for (int r = 0; r < n && whole; r++)
            whole = read_line_slot(in, r < line_slots_per_segment ? &block[r] : nullptr);
    }
    stream_close(in);
}

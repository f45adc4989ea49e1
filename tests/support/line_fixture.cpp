// The line library fixture.
#include "support/line_fixture.h"

#include "platform/memory.h"
#include "race/line_files.h"
#include "race/line_library.h"
#include "terrain/tick_length.h"
#include "terrain/timing_gates.h"
#include "terrain/track_loader.h"

#include <cmath>
#include <cstring>

// Both counts are set before the library is created for their sum. With the id counter at 0, the
// first line put in gets id 1.
void line_library_test::make_library(int first_lap, int lap)
{
    first_lap_segments = first_lap;
    normal_lap_segments = lap;
    create_line_library(first_lap + lap);
    line_id_counter = 0;
}

void line_library_test::SetUp()
{
    folders = use_test_folders();
    track_folder = "t";
    line_learning = 0;
    line_skill = -1;
}

// Puts back the globals that SetUp and make_library changed, so that the next test starts without
// a library or track folder.
void line_library_test::TearDown()
{
    free_line_library();
    first_lap_segments = normal_lap_segments = 0;
    track_folder = nullptr;
    line_learning = 0;
    line_skill = -1;
}

std::vector<line_sample> arc_samples(float radius, float from, float to, int count, float speed)
{
    std::vector<line_sample> samples(count);
    for (int i = 0; i < count; i++) {
        // Both ends are included, so count must be at least 2: from 0 to 90 degrees with 4 samples
        // gives 0, 30, 60 and 90.
        double angle = (from + (to - from) * i / (count - 1)) * M_PI / 180;
        samples[i] = {
            (float)(radius * std::cos(angle)), 0, (float)(radius * std::sin(angle)), speed, 0};
    }
    return samples;
}

std::vector<line_sample> straight_samples(float x0, float z0, float x1, float z1, int count)
{
    std::vector<line_sample> samples(count);
    for (int i = 0; i < count; i++) {
        // Runs from 0 to 1 inclusive, so here too count must be at least 2. Every sample gets
        // speed 30.
        float u = (float)i / (float)(count - 1);
        samples[i] = {x0 + (x1 - x0) * u, 0, z0 + (z1 - z0) * u, 30, 0};
    }
    return samples;
}

void put_line(line_slot* slot, const std::vector<line_sample>& samples, int two_segment_time,
    int tests, int two_segment_sum, int fails)
{
    empty_line_slot(slot);
    // The slot gets its own copy, so the caller's vector may go away afterwards.
    slot->samples = static_cast<line_sample*>(xmalloc(samples.size() * sizeof(line_sample)));
    memcpy(slot->samples, samples.data(), samples.size() * sizeof(line_sample));
    slot->count = (int)samples.size();
    // The line's own segment is taken as half of the two-segment time, rounded towards zero: 205
    // gives 102.
    slot->own_time = two_segment_time / 2;
    slot->two_segment_time = two_segment_time;
    slot->tests = tests;
    // A line without tests has no best time yet, which untimed_line marks; a tested one starts
    // with its given time as the minimum.
    slot->own_minimum = tests > 0 ? two_segment_time / 2 : untimed_line;
    slot->two_segment_minimum = tests > 0 ? two_segment_time : untimed_line;
    slot->own_sum = two_segment_sum / 2;
    slot->two_segment_sum = two_segment_sum;
    slot->fails = fails;
    slot->id = ++line_id_counter;
}

double seed_lap_seconds(int first_block, int blocks, int from_tick)
{
    // A start before tick 0 adds to the time: from_tick -50 begins the sum at 50.
    double ticks = -from_tick;
    for (int s = first_block; s < first_block + blocks; s++) {
        double sum = 0;
        int n = 0;
        for (int i = 0; i < line_slots_per_segment; i++) {
            const line_slot& l = line_block(s)[i];
            if (l.count > 0) {
                sum += l.own_time;
                n++;
            }
        }
        // Empty slots do not count towards the mean, and a segment without lines adds nothing. Own
        // times 100 and 110 in one segment and 95 in the next give 105 + 95 = 200 ticks.
        ticks += n > 0 ? sum / n : 0;
    }
    return ticks * tick_length;
}

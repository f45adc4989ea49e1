// A line library made in memory for tests: segment counts of its own, lines put into slots by
// hand, arcs around the origin, and search folders with "@t/" as the track folder.
#pragma once
#include <gtest/gtest.h>

#include <vector>

#include "bike/line_sample.h"
#include "support/data_folders_fixture.h"

struct line_slot;

class line_library_test : public testing::Test {
  protected:
    // first_lap first-lap segments and lap normal-lap segments, every slot empty.
    void make_library(int first_lap, int lap);
    void SetUp() override;
    void TearDown() override;

    test_folders folders;
};

// Samples along a circle of that radius around the origin, from one angle to another (degrees),
// riding at that speed.
std::vector<line_sample> arc_samples(float radius, float from, float to, int count, float speed);
// A straight run of samples from (x0, z0) to (x1, z1) at height 0.
std::vector<line_sample> straight_samples(float x0, float z0, float x1, float z1, int count);
// The seed time of blocks first_block.. of the library, from tick from_tick: the mean own time
// of each segment's lines, summed, in seconds.
double seed_lap_seconds(int first_block, int blocks, int from_tick);
// Fills the slot with a copy of the samples and the given statistics, taking a new id.
void put_line(line_slot* slot, const std::vector<line_sample>& samples, int two_segment_time,
    int tests = 0, int two_segment_sum = 0, int fails = 0);

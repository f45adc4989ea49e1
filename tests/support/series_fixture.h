// Points series files made for a test: a text builder for the ".series" format, and search
// folders with two track folders known, so series over them load.
#pragma once
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/data_folders_fixture.h"

struct series;

struct event_outline {
    std::string name = "\"Moto\"";
    std::string track = "tracks/riverside";
    std::string length = "0 3";                  // minutes and laps
    std::vector<int> points = {25, 22, 20, 18};  // by place, 0 beyond
    std::vector<int> meeting = {25, 22, 20, 18}; // all 0 for a heat
};

struct series_outline {
    std::string title = "\"Test Cup\"";
    std::string skill = "Amateur";
    std::vector<int> robots = {21, 34, 47};
    std::vector<event_outline> events = {event_outline(), event_outline()};
};

// The file text of a series: robot count and event count as the lists have them.
std::string series_text(const series_outline& outline);

class series_test : public testing::Test {
  protected:
    test_folders folders;
    void SetUp() override;
    void TearDown() override;
    // Writes name.series into the data folder, listed from the next load on.
    void write_series(const std::string& name, const std::string& text);
    // The series of series_list titled title, or null.
    static series* titled(const char* title);
    // Loads every series (which frees the ones loaded before) and returns titled(title).
    series* load_titled(const char* title);
};

// Track records for tests: fresh search folders, a small flat terrain as the active one, and
// empty object, billboard and flagger lists, all released afterwards.
#pragma once
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "support/data_folders_fixture.h"
#include "support/terrain_fixture.h"

class track_records_test : public testing::Test {
  protected:
    void SetUp() override;
    void TearDown() override;
    // Writes a file into the test's data folder; "@" + name opens it.
    void put(const std::string& name, const std::string& text);

    test_folders folders;
    std::unique_ptr<test_terrain> terrain;
    terrain_data* previous_terrain = nullptr;
};

// Empties the object, billboard and flagger lists, releasing the objects' shapes.
void reset_track_lists();

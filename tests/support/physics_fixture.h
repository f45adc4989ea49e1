// An ODE world set up as start-up makes it (gravity 32 ft/s/s downward, the contact joint group),
// with the generated game data as the data folder so bikes find their collision shapes.
#pragma once
#include <gtest/gtest.h>

class physics_test : public testing::Test {
  protected:
    void SetUp() override;
    void TearDown() override;
};

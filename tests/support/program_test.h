// The fixture of the tests that run the program: an X server of the test's own at the size
// given, a scratch home folder for the per-user files, and the environment of a window run on
// them. Base is the fixture the test needs besides (a recorded demo race, say).
#pragma once
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/file_fixture.h"
#include "support/program_run.h"

template <class Base = testing::Test> struct program_test : Base {
    program_test(int width, int height) : x(width, height) {}
    void SetUp() override
    {
        Base::SetUp();
        ASSERT_FALSE(x.display.empty()) << "Xvfb did not start";
    }
    own_x_server x;
    std::string home = make_temporary_folder("home");
    std::vector<std::string> env = window_run_env(home, x.display);
};

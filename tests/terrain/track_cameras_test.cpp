// The cameras file: cameras placed on the terrain, field-of-view lines, and which camera shows
// which gate.
#include <gtest/gtest.h>

#include <string>

#include "support/track_fixture.h"
#include "terrain/track_cameras.h"

namespace {

class cameras_test : public track_records_test {
  protected:
    void read(const std::string& text)
    {
        put("t/cameras", text);
        read_cameras("@t/cameras");
    }
    const track_camera& camera(int i)
    {
        return static_cast<const track_camera*>(camera_list.items)[i];
    }
};

TEST_F(cameras_test, LinesBeforeACameraDescribeIt)
{
    terrain->set_heights([](int i, int) { return 0.5f * i; });
    read("gate 3 7\nfov -40\naddcamera 10 5 20\naddcamera 30 5 40\n");
    ASSERT_EQ(camera_list.count, 2);
    EXPECT_EQ(gate_camera[3], 0);
    EXPECT_EQ(gate_camera[7], 0);
    EXPECT_EQ(gate_camera[4], -1);
    EXPECT_FLOAT_EQ(camera(0).field_of_view, 40);
    EXPECT_FLOAT_EQ(camera(1).field_of_view, 90);
    // Heights rise half a foot per 2-foot sample along x.
    EXPECT_FLOAT_EQ(camera(0).position[1], 5 + 2.5f);
    EXPECT_FLOAT_EQ(camera(1).position[1], 5 + 7.5f);
    EXPECT_FLOAT_EQ(camera(1).position[2], 40);
}

TEST_F(cameras_test, GateNumbersEndAtTheFirstBadOne)
{
    read("gate 3 300 4\n  gate 5 -1 6\ngateway 8\naddcamera 1 1 1\nautofovsize -12\nfov 20\n"
         "gate 9\naddcamera 2 2 2\n");
    EXPECT_EQ(gate_camera[3], 0);
    EXPECT_EQ(gate_camera[4], -1);
    EXPECT_EQ(gate_camera[5], 0);
    EXPECT_EQ(gate_camera[6], -1);
    EXPECT_EQ(gate_camera[8], -1);
    EXPECT_EQ(gate_camera[9], 1);
    EXPECT_FLOAT_EQ(camera(1).auto_fov_size, 12);
    EXPECT_FLOAT_EQ(camera(1).field_of_view, 20);
}

// A gate line after the last camera would name a camera that never comes.
TEST_F(cameras_test, GatesWithoutAFollowingCameraShowNone)
{
    read("addcamera 1 1 1\ngate 2 3\n");
    EXPECT_EQ(camera_list.count, 1);
    EXPECT_EQ(gate_camera[2], -1);
    EXPECT_EQ(gate_camera[3], -1);
}

TEST_F(cameras_test, EveryReadStartsOver)
{
    read("gate 1\naddcamera 1 1 1\n");
    read_cameras("@t/none");
    EXPECT_EQ(camera_list.count, 0);
    EXPECT_EQ(gate_camera[1], -1);
}

} // namespace

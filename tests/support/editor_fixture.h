// The editor on a small track made in memory: the track records fixture's terrain (64 tiles of
// 4 ft, 129 samples a side) with shading bytes, and the editor set up on it on request and
// released after the test.
#pragma once

#include <initializer_list>
#include <tuple>

#include "editor/gradients.h"
#include "race/widget_keys.h"
#include "support/saved_value.h"
#include "support/track_fixture.h"

class editor_test : public track_records_test {
  protected:
    void SetUp() override;
    void TearDown() override;
    // init_editor on the terrain, as the loader does.
    void start_editor();
    terrain_data* ground() { return terrain->get(); }
    // The pointer that the editor's hover reads, put back after each test.
    saved_value<int> saved_pointer_x{pointer_x};
    saved_value<int> saved_pointer_y{pointer_y};
};

// The editor in the frame loop's editor view on SDL's dummy video driver, in a 640 x 480 window:
// events go through the display's event ring and the loop's tick, the pointer through the
// loop's pointer position. The panel is laid out for the current mode as a drawn frame would.
class editor_input_test : public editor_test {
  protected:
    void SetUp() override;
    void TearDown() override;
    // Queues the event and runs one tick.
    void send(int code, int pressed = 1);
    void key(int code) { send(code, 1); }
    // The pointer moves to (x, y) for the next events and ticks.
    void point(int x, int y);
    // Select press and release at (x, y), one tick each.
    void click(int x, int y);
    // Select press and release with the pointer over the centre of a panel entry.
    void click_panel(int entry);
    // The window point over world point (x, z) at the current view.
    void point_at_world(float x, float z);
    void lay_out() const;
    int select_code() const;
    int pan_code() const;
};
// The panel's settings back at their defaults (they outlive a track load, so also a test).
void reset_editor_settings();

// A gradient between the two points with the given (distance, height, segment type) points;
// the caller frees it with free_gradient.
gradient make_test_gradient(float x0, float z0, float x1, float z1,
    std::initializer_list<std::tuple<float, float, int>> points);
// The profile's points are finite and their distances strictly increasing.
bool profile_is_sound(const gradient* g);

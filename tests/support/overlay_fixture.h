// GL tests of what is drawn over the views: a 1024 x 1024 window kept as the game's display, the
// game data's fonts, pictures drawn into the window's lower-left corner and their pixels read
// back by view coordinates of the projection.
#pragma once
#include <gtest/gtest.h>

#include <ostream>

struct zepl_display;

// The 1024 x 1024 window, opened on first use and handed out with its context current; null
// when no window opens.
zepl_display* overlay_window();

struct rgb {
    int r, g, b;
    bool operator==(const rgb&) const = default;
};
std::ostream& operator<<(std::ostream& out, const rgb& c);

class overlay_gl_test : public testing::Test {
  protected:
    void SetUp() override;
    void TearDown() override;
    // set_projection for a picture of width x height pixels, cleared to grey.
    void begin_picture(int width, int height, float grey = 0);
    // The pixel under view coordinates (x across -W..W, y up -H..H at depth 1).
    rgb at_view(float x, float y);
    // The pixel x from the left and y from the top of the picture.
    rgb at_pixel(int x, int y);
    // A texture of w x h RGBA pixels, sampled nearest; deleted in TearDown.
    unsigned int make_texture(int w, int h, const unsigned char* pixels);
    int width = 0, height = 0;
    unsigned int textures[8] = {};
    int texture_count = 0;
};

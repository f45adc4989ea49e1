// The overlay GL fixture.
#include "support/overlay_fixture.h"

#include <GL/gl.h>
#include <SDL.h>

#include "platform/display.h"
#include "platform/gl_caps.h"
#include "presentation/projection.h"
#include "resources/bitmap_font.h"
#include "resources/track_lighting.h"
#include "support/data_folders_fixture.h"

namespace {

constexpr int window_side = 1024;

} // namespace

zepl_display* overlay_window()
{
    // Kept for the whole test run, so later tests reuse the first window. After a failed opening
    // the pointer is still null, and the next call tries again.
    static zepl_display* display = nullptr;
    if (!display) {
        display = open_gl_display("Tarnel overlay test", window_side, window_side, 24, 0, 16, 0, 0);
        if (display)
            init_gl_extensions();
    }
    // Done on every call, not only the first, because a test may have made another window's
    // context current in between.
    if (display)
        SDL_GL_MakeCurrent(display->window, display->gl->context);
    return display;
}

std::ostream& operator<<(std::ostream& out, const rgb& c)
{
    return out << '(' << c.r << ", " << c.g << ", " << c.b << ')';
}

void overlay_gl_test::SetUp()
{
    ASSERT_NE(overlay_window(), nullptr);
    game_display = overlay_window();
    use_game_data_folders();
    // The fonts' textures of this window's context: a font made for another window's context
    // names no texture here.
    init_fonts();
    // GL never hands out texture name 0, so a zero here means the font has no texture, and the
    // test stops before its body runs.
    ASSERT_NE(main_font.texture, 0u);
    reset_track_lighting();
}

void overlay_gl_test::TearDown()
{
    // The window and its context outlive the test, so its textures have to be deleted by name;
    // SetUp makes the font's texture anew.
    glDeleteTextures(texture_count, textures);
    texture_count = 0;
    glDeleteTextures(1, &main_font.texture);
    main_font.texture = 0;
    game_display = nullptr;
}

void overlay_gl_test::begin_picture(int w, int h, float grey)
{
    width = w;
    height = h;
    glClearColor(grey, grey, grey, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    set_projection(w, h, 90);
}

rgb overlay_gl_test::at_view(float x, float y)
{
    // Maps -W..W to 0..width: in a picture 200 wide, x = 0 gives pixel 100 and x = W gives 200,
    // which the clamp below turns into 199, the last column. The row is counted from the top,
    // hence the 1 - y.
    int px = int((x / view_half_width + 1) / 2 * float(width));
    int py = int((1 - y / view_half_height) / 2 * float(height));
    return at_pixel(px < width ? px : width - 1, py < height ? py : height - 1);
}

rgb overlay_gl_test::at_pixel(int x, int y)
{
    unsigned char p[4] = {};
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    // GL counts rows from the bottom, so in a picture 100 high y = 0 reads row 99. The picture's
    // height is used, not the window's, as the picture sits in the lower-left corner.
    glReadPixels(x, height - 1 - y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, p);
    return {p[0], p[1], p[2]};
}

unsigned int overlay_gl_test::make_texture(int w, int h, const unsigned char* pixels)
{
    unsigned int name = 0;
    glGenTextures(1, &name);
    glBindTexture(GL_TEXTURE_2D, name);
    // GL's default minifying filter needs mipmaps; with level 0 alone the texture would be
    // incomplete and not sampled.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixels);
    glBindTexture(GL_TEXTURE_2D, 0);
    if (texture_count < 8)
        textures[texture_count++] = name;
    return name;
}

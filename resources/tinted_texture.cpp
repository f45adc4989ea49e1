// Tinted number-plate textures.
#include "resources/tinted_texture.h"

#include "platform/gl_caps.h"
#include "platform/memory.h"
#include "resources/bitmap_font.h"
#include "resources/gl_texture.h"
#include "resources/mip_chain.h"

#include <cstdlib>
#include <cstring>

namespace {

// Makes number-plate textures in one RGBA buffer that holds all mip levels one after another. The
// top level is filled with transparent white, the number is drawn on it, the shades are turned
// into the two colours, and only then are the smaller levels built and the edges cleared.
// create_tinted_texture uploads the result and frees the buffer.
void clear_pixel(unsigned char* p)
{
    p[0] = p[1] = p[2] = 255;
    p[3] = 0;
}

// The plate's edge stays transparent at every level, so clamped sampling shows no colour there.
void clear_rings(unsigned char* chain, int width, int height)
{
    unsigned char* level = chain;
    // Steps through the levels by halving both sides until one would be 0: 8 x 4, 4 x 2, 2 x 1,
    // starting at pixels 0, 32 and 40.
    for (int w = width, h = height; w >= 1 && h >= 1; w /= 2, h /= 2) {
        for (int x = 0; x < w; x++) {
            clear_pixel(level + size_t(x) * 4);
            clear_pixel(level + (size_t(h - 1) * size_t(w) + size_t(x)) * 4);
        }
        for (int y = 0; y < h; y++) {
            clear_pixel(level + size_t(y) * size_t(w) * 4);
            clear_pixel(level + (size_t(y) * size_t(w) + size_t(w - 1)) * 4);
        }
        level += size_t(w) * size_t(h) * 4;
    }
}

} // namespace

unsigned char* make_tinted_chain(
    const char* text, int width, int height, const unsigned char a[3], const unsigned char b[3])
{
    size_t count = mip_chain_pixels(width, height);
    if (!count)
        return nullptr;
    unsigned char* chain = static_cast<unsigned char*>(xmalloc(count * 4));
    size_t top = size_t(width) * size_t(height);
    for (size_t i = 0; i < top; i++)
        clear_pixel(chain + i * 4);
    draw_plate_number(chain, width, height, 1.0f, 1.0f, 1.0f, 1.0f, text);
    // Each channel blends from b at 0 to a at 255: with a = 200 and b = 100, a drawn 51 gives 100
    // + 100 * 51 / 255 = 120. Alpha is left as drawn.
    for (size_t i = 0; i < top; i++)
        for (int c = 0; c < 3; c++)
            chain[i * 4 + c] = (unsigned char)(float(b[c]) +
                float(a[c] - b[c]) * float(chain[i * 4 + c]) / 255.0f);
    build_rgba_mip_chain(chain, width, height);
    // Has to follow the mip building, which fills the smaller levels, edges included.
    clear_rings(chain, width, height);
    return chain;
}

unsigned int create_tinted_texture(
    const char* text, int width, int height, const unsigned char a[3], const unsigned char b[3])
{
    if (!have_gl_context())
        return 0;
    unsigned char* chain = make_tinted_chain(text, width, height, a, b);
    if (!chain)
        return 0;
    unsigned int name = create_texture_from_mips(chain, width, height, 4, 0);
    free(chain);
    return name;
}

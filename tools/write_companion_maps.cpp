// Companion maps drawn from small height fields: embossed stripes on a bike's plastics, a weave
// on the riding gear, straw on the hay bale; specular maps say how much each part shines.
#include "tools/write_companion_maps.h"

#include "tools/tool_files.h"
#include "tools/write_images.h"

#include <cmath>
#include <vector>

namespace {

// rgb and exponent / 128 (alpha 255 keeps the model's own exponent) of texel (x, y).
using specular_function = std::function<void(int x, int y, unsigned char* rgba)>;

int write_specular_map(const std::string& path, int side, const specular_function& f)
{
    std::vector<unsigned char> pixels(size_t(side) * side * 4);
    for (int y = 0; y < side; y++)
        for (int x = 0; x < side; x++)
            f(x, y, &pixels[(size_t(y) * side + x) * 4]);
    return report_written(
        write_tool_png(path.c_str(), pixels.data(), side, side, 4, nullptr, nullptr), path);
}

void set_specular(unsigned char* p, int level, int exponent)
{
    p[0] = p[1] = p[2] = (unsigned char)level;
    p[3] = (unsigned char)(exponent >= 128 ? 255 : exponent * 2);
}

int opaque(int, int) { return 255; }

// The bike texture: plastics above with a white stripe every 16 rows (raised), metal below.
int write_bike_maps(const char* folder, const char* base, int side)
{
    auto h = [side](int x, int y) {
        (void)x;
        return y < side / 2 && y % 16 >= 12 ? 1.5 : 0.0;
    };
    auto shine = [side](int, int y, unsigned char* p) {
        if (y >= side / 2)
            set_specular(p, 255, 128); // metal, at the model's exponent
        else
            set_specular(p, y % 16 >= 12 ? 230 : 190, y % 16 >= 12 ? 48 : 32);
    };
    std::string name = base;
    return write_normal_map(
               path_in(folder, (name + "_norm.png").c_str()), side, side, h, 0, opaque) &
        write_specular_map(path_in(folder, (name + "_spec.png").c_str()), side, shine);
}

// The riding gear: a woven fabric, barely shining.
int write_rider_body_maps(const char* folder)
{
    auto weave = [](int x, int y) {
        return 0.6 * std::sin(x * 1.5707963) * std::cos(y * 1.5707963) + ((x / 8 + y / 8) & 1);
    };
    auto dull = [](int, int y, unsigned char* p) { set_specular(p, y < 64 ? 40 : 70, 8); };
    return write_normal_map(path_in(folder, "rider_body_norm.png"), 128, 128, weave, 0, opaque) &
        write_specular_map(path_in(folder, "rider_body_spec.png"), 128, dull);
}

// The hay bale: straw streaks of its texture as ridges.
int write_hay_bale_maps(const char* folder)
{
    auto straw = [](int x, int y) { return ((x * 7 + y * 3) % 11) * 0.3; };
    auto dry = [](int, int, unsigned char* p) { set_specular(p, 24, 4); };
    return write_normal_map(path_in(folder, "haybale_norm.png"), 64, 64, straw, 0, opaque) &
        write_specular_map(path_in(folder, "haybale_spec.png"), 64, dry);
}

} // namespace

int write_normal_map(const std::string& path, int width, int height, const height_function& h,
    int mirror_s, const alpha_function& alpha)
{
    std::vector<unsigned char> pixels(size_t(width) * height * 4);
    for (int y = 0; y < height; y++) {
        for (int x = 0; x < width; x++) {
            // Central differences, wrapping at the edges as the texture repeats.
            double ds = (h((x + 1) % width, y) - h((x + width - 1) % width, y)) / 2.0;
            double dt = (h(x, (y + 1) % height) - h(x, (y + height - 1) % height)) / 2.0;
            double n[3] = {-ds, -dt, 1.0};
            double length = std::sqrt(n[0] * n[0] + n[1] * n[1] + 1.0);
            if (mirror_s)
                n[0] = -n[0];
            unsigned char* p = &pixels[(size_t(y) * width + x) * 4];
            for (int c = 0; c < 3; c++)
                p[c] = (unsigned char)std::lround(127.5 + 127.5 * n[c] / length);
            p[3] = (unsigned char)alpha(x, y);
        }
    }
    return report_written(
        write_tool_png(path.c_str(), pixels.data(), width, height, 4, nullptr, nullptr), path);
}

int write_companion_maps(const char* folder)
{
    return write_bike_maps(folder, "crf450v2013", 128) & write_rider_body_maps(folder) &
        write_hay_bale_maps(folder);
}

// The red crf450(2013) graphics and its models, and the digits of the number fonts, drawn as
// rounded strokes of a seven-segment figure.
#include "tools/bike_variants.h"

#include "resources/stream.h"
#include "tools/tool_files.h"
#include "tools/write_images.h"

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

const char* const sample_bike_variant = "@crf450v2013-red-1.png";
const unsigned char sample_variant_plate_background[3] = {229, 25, 25};
const unsigned char sample_variant_plate_digits[3] = {255, 255, 255};

namespace {

const char* const variant_parts[] = {
    "frame", "fork_upper", "fork_lower", "swingarm", "side_plates", "front_plate"};

int copy_file(const std::string& from, const std::string& to)
{
    stream* in = stream_open(from.c_str(), "rb");
    stream* out = in ? stream_open(to.c_str(), "wb") : nullptr;
    int ok = out != nullptr;
    char buffer[4096];
    int count;
    while (ok && (count = stream_read(in, buffer, sizeof(buffer))) > 0)
        ok = stream_write(out, buffer, (uint32_t)count) == count;
    if (out) {
        ok = stream_flush(out) == 0 && ok;
        stream_close(out);
    }
    stream_close(in);
    if (!ok)
        fprintf(stderr, "Can't copy %s to %s\n", from.c_str(), to.c_str());
    return ok;
}

int write_variant_texture(const char* folder)
{
    const int side = 128;
    std::vector<unsigned char> pixels(side * side * 3);
    for (int y = 0; y < side; y++)
        for (int x = 0; x < side; x++) {
            unsigned char* p = &pixels[(size_t(y) * side + x) * 3];
            bool stripe = (y / 16) % 2 == 1;
            p[0] = stripe ? 250 : 200;
            p[1] = stripe ? 250 : 20;
            p[2] = stripe ? 250 : 20;
        }
    // 0.9 and 0.1 of 255 truncate to the plate colours above.
    const char* text = "[numberbackground:0.9,0.1,0.1][numberforeground:1,1,1]";
    std::string path = path_in(folder, sample_bike_variant + 1);
    return report_written(
        write_tool_png(path.c_str(), pixels.data(), side, side, 3, text, nullptr), path);
}

// Segments a-g of a digit in a unit cell, y down.
struct segment {
    float x0, y0, x1, y1;
};
const segment segments[7] = {
    {0.15f, 0.1f, 0.85f, 0.1f},
    {0.85f, 0.1f, 0.85f, 0.5f},
    {0.85f, 0.5f, 0.85f, 0.9f},
    {0.15f, 0.9f, 0.85f, 0.9f},
    {0.15f, 0.5f, 0.15f, 0.9f},
    {0.15f, 0.1f, 0.15f, 0.5f},
    {0.15f, 0.5f, 0.85f, 0.5f},
};
// Bit i lights segment i.
const int digit_segments[10] = {0x3f, 0x06, 0x5b, 0x4f, 0x66, 0x6d, 0x7d, 0x07, 0x7f, 0x6f};

float distance_to_segment(float px, float py, float x0, float y0, float x1, float y1)
{
    float dx = x1 - x0, dy = y1 - y0;
    float t = ((px - x0) * dx + (py - y0) * dy) / (dx * dx + dy * dy);
    t = t < 0 ? 0 : t > 1 ? 1 : t;
    return std::hypot(px - (x0 + t * dx), py - (y0 + t * dy));
}

// One band of ten cells cell_width apart on a 1024-wide image, so every cell edge is an exact
// fraction; a marker pixel ends the last cell. Glyphs are black, their alpha the coverage.
int write_font(const char* folder, const char* name, int cell_width, float stroke)
{
    const int width = 1024, height = 96;
    std::vector<unsigned char> pixels(size_t(width) * height * 4);
    for (size_t i = 0; i < pixels.size(); i += 4) {
        pixels[i] = pixels[i + 1] = pixels[i + 2] = 255;
        pixels[i + 3] = 0;
    }
    const unsigned char marker[4] = {255, 0, 255, 255};
    for (int cell = 0; cell <= 10; cell++)
        for (int c = 0; c < 4; c++)
            pixels[size_t(cell * cell_width) * 4 + c] = marker[c];
    const float margin_x = cell_width * 0.12f, top = 10, bottom = height - 8;
    for (int digit = 0; digit < 10; digit++) {
        float left = digit * cell_width + margin_x, box_width = cell_width - 2 * margin_x;
        for (int y = 1; y < height; y++)
            for (int x = digit * cell_width + 1; x < (digit + 1) * cell_width; x++) {
                float d = 1e30f;
                for (int s = 0; s < 7; s++) {
                    if (!(digit_segments[digit] >> s & 1))
                        continue;
                    const segment& g = segments[s];
                    d = std::fmin(d,
                        distance_to_segment(x + 0.5f, y + 0.5f, left + g.x0 * box_width,
                            top + g.y0 * (bottom - top), left + g.x1 * box_width,
                            top + g.y1 * (bottom - top)));
                }
                float coverage = stroke + 0.5f - d;
                if (coverage <= 0)
                    continue;
                unsigned char* p = &pixels[(size_t(y) * width + x) * 4];
                p[0] = p[1] = p[2] = 0;
                p[3] = (unsigned char)(coverage >= 1 ? 255 : coverage * 255);
            }
    }
    std::string path = path_in(folder, name);
    return report_written(
        write_tool_png(path.c_str(), pixels.data(), width, height, 4, nullptr, nullptr), path);
}

} // namespace

int write_bike_variants(const char* folder)
{
    int ok = write_variant_texture(folder);
    for (const char* part : variant_parts) {
        std::string plain = std::string(folder) + "/crf450v2013_" + part + ".qm";
        std::string variant = std::string(folder) + "/crf450v2013_" + part + "-red.qm";
        ok &= copy_file(plain, variant);
    }
    return ok;
}

int write_number_fonts(const char* folder)
{
    // Three normal digits (192 pixels) are too wide for a 128 plate, three condensed ones fit.
    return write_font(folder, "numbers.png", 64, 5.0f) &
        write_font(folder, "numbers-condensed.png", 44, 4.0f);
}

// Procedural textures, LINK and ANIM1 files of the game data.
#include "tools/write_textures.h"

#include "resources/image.h"
#include "resources/stream.h"
#include "tools/tool_files.h"
#include "tools/write_images.h"

#include <cstring>
#include <string>
#include <vector>

namespace {

// Paints the textures pixel by pixel in memory and writes them as PNG files, along with the
// animated flags and the links that point to them. write_textures is the entry for the shared set
// and also runs write_robot_variants; write_bike_texture makes the texture of one bike. Both bike
// paths take their plastics from make_colour and their layout from bike_pixels. Results are
// gathered with & or &=, so one failed texture does not stop the rest.
struct colour {
    unsigned char r, g, b;
};

int write_plain(const char* folder, const char* name, colour c, int size)
{
    // The cast comes first so that the whole product is computed in size_t rather than int.
    std::vector<unsigned char> pixels(size_t(size) * size * 3);
    for (size_t i = 0; i < pixels.size(); i += 3) {
        pixels[i] = c.r;
        pixels[i + 1] = c.g;
        pixels[i + 2] = c.b;
    }
    std::string path = path_in(folder, name);
    return report_written(
        write_tool_png(path.c_str(), pixels.data(), size, size, 3, nullptr, nullptr), path);
}

// Plastics in the top half with a stripe, grey metal below: the layout the bike models use.
std::vector<unsigned char> bike_pixels(colour plastic, int size)
{
    std::vector<unsigned char> pixels(size_t(size) * size * 3);
    for (int y = 0; y < size; y++) {
        for (int x = 0; x < size; x++) {
            unsigned char* p = &pixels[(size_t(y) * size + x) * 3];
            colour c = plastic;
            // Metal is tested first, so stripes stay in the plastic half. With size 128, rows 12
            // to 15, 28 to 31, 44 to 47 and 60 to 63 are striped, and metal starts at row 64.
            if (y >= size / 2)
                c = {118, 118, 122};
            else if (y % 16 >= 12)
                c = {240, 240, 240};
            p[0] = c.r;
            p[1] = c.g;
            p[2] = c.b;
        }
    }
    return pixels;
}

colour make_colour(const char* base)
{
    struct make {
        const char* prefix;
        colour plastic;
    };
    static const make makes[] = {
        {"crf", {200, 20, 24}},
        {"cr", {200, 20, 24}},
        {"kx", {60, 190, 40}},
        {"rm", {235, 210, 20}},
        {"yz", {20, 50, 190}},
        {"rs50", {200, 120, 20}},
    };
    // The first matching prefix wins, so a longer one must stand before its shorter form: "crf250"
    // also matches "cr". "rmz250" is found through "rm".
    for (const make& m : makes)
        if (strncmp(base, m.prefix, strlen(m.prefix)) == 0)
            return m.plastic;
    // Any base without a listed prefix, such as "generic", gets this orange.
    return {230, 110, 10};
}

// An RGBA chequer whose squares move one step each frame; alpha fades at the fly end.
std::vector<unsigned char> flag_frame(int size, int frame, colour a, colour b)
{
    std::vector<unsigned char> pixels(size_t(size) * size * 4);
    for (int y = 0; y < size; y++) {
        for (int x = 0; x < size; x++) {
            // The last term shifts each band of 8 rows by 0 to 2 texels, which makes the edges
            // ragged. In row 0 the first edge lies at x = 8, 5, 2 and 2 in frames 0 to 3.
            int wave = (x + frame * 2 + (y / 8 + frame) % 3) / 8;
            colour c = ((wave + y / 8) & 1) ? a : b;
            unsigned char* p = &pixels[(size_t(y) * size + x) * 4];
            p[0] = c.r;
            p[1] = c.g;
            p[2] = c.b;
            // x stays below size, so at most 63 is taken off and alpha stays at 192 or more.
            p[3] = (unsigned char)(255 - x * 64 / size);
        }
    }
    return pixels;
}

// A "Q7" image written into an open stream, as ANIM1 files hold their frames.
int write_inline_q7(stream* out, const std::vector<unsigned char>& pixels, int size)
{
    // Differences are kept modulo 256, which loses nothing: a sample of 10 predicted as 250 is
    // stored as 16, and 250 + 16 wraps back to 10. The index i simply counts on, so the loops must
    // keep the order row, column, channel.
    std::vector<unsigned char> deltas(pixels.size());
    size_t i = 0;
    for (int y = 0; y < size; y++)
        for (int x = 0; x < size; x++)
            for (int c = 0; c < 4; c++, i++)
                deltas[i] = (unsigned char)(pixels[i] -
                    predict_delta_sample(pixels.data(), size, 4, x, y, c));
    return stream_printf(out, "Q7\n%d %d\n", size, size) > 0 &&
        stream_write(out, deltas.data(), uint32_t(deltas.size())) == int(deltas.size()) &&
        stream_printf(out, "\n") > 0;
}

// Four frames: three inline, the last from a PNG beside the file.
int write_flag_animation(const char* folder, const char* name, const char* png_name, colour a,
    colour b, int period, int loop)
{
    const int size = 32;
    std::string png_path = path_in(folder, png_name);
    // Frame 3 goes out as the PNG before the animation is opened, so a failed PNG returns early
    // without starting a file that refers to it.
    std::vector<unsigned char> last = flag_frame(size, 3, a, b);
    if (!report_written(
            write_tool_png(png_path.c_str(), last.data(), size, size, 4, nullptr, nullptr),
            png_path))
        return 0;
    std::string path = path_in(folder, name);
    stream* out = stream_open(path.c_str(), "wb");
    if (!out)
        return report_written(0, path);
    int ok = stream_printf(out, "ANIM1\n%d %d %d %d\n0 1 2 3\n", 4, 4, period, loop) > 0;
    for (int frame = 0; frame < 3; frame++)
        ok = ok && write_inline_q7(out, flag_frame(size, frame, a, b), size);
    // The entry holds png_name, relative to the data folder, and not the full png_path. Flushing
    // here lets a late write error reach ok, since the result of closing is not looked at.
    ok = ok && stream_printf(out, "PNG @%s\n", png_name) > 0 && stream_flush(out) == 0;
    // Reached after failed writes too, so the stream is closed either way.
    stream_close(out);
    return report_written(ok, path);
}

int write_link(const char* folder, const char* name, const char* target)
{
    return write_tool_text(path_in(folder, name), std::string("LINK\n") + target + "\n");
}

int write_part_texture(const char* folder, const char* name, colour top, colour bottom, int size)
{
    std::vector<unsigned char> pixels(size_t(size) * size * 3);
    for (int y = 0; y < size; y++) {
        colour c = y < size / 2 ? top : bottom;
        for (int x = 0; x < size; x++) {
            unsigned char* p = &pixels[(size_t(y) * size + x) * 3];
            // Every second 8 by 8 square is darkened by 16. The clamp below matters for dark
            // channels: 10 - 16 would otherwise wrap to 250.
            int shade = ((x / 8 + y / 8) & 1) ? 0 : 16;
            p[0] = (unsigned char)(c.r > shade ? c.r - shade : 0);
            p[1] = (unsigned char)(c.g > shade ? c.g - shade : 0);
            p[2] = (unsigned char)(c.b > shade ? c.b - shade : 0);
        }
    }
    std::string path = path_in(folder, name);
    return report_written(
        write_tool_png(path.c_str(), pixels.data(), size, size, 3, nullptr, nullptr), path);
}

} // namespace

namespace {

// The robots' graphics: riding gear, helmets and wheels in other colours, and every robot bike
// in other plastics, so the riders of a race differ.
int write_robot_variants(const char* folder)
{
    struct part {
        const char* name;
        colour top, bottom;
        int size;
    };
    const part parts[] = {
        {"rider_body-alt1.png", {200, 30, 30}, {240, 240, 240}, 128},
        {"rider_body-alt2.png", {30, 150, 60}, {30, 30, 30}, 128},
        {"rider_body-alt3.png", {240, 130, 20}, {20, 40, 120}, 128},
        {"rider_head-alt1.png", {200, 30, 30}, {20, 20, 20}, 64},
        {"rider_head-alt2.png", {240, 220, 30}, {20, 20, 20}, 64},
        {"rider_head-alt3.png", {30, 80, 200}, {240, 240, 240}, 64},
        {"wheels-alt1.png", {40, 40, 40}, {220, 180, 40}, 64},
        {"wheels-alt2.png", {40, 40, 40}, {40, 90, 210}, 64},
    };
    int ok = 1;
    for (const part& p : parts)
        ok &= write_part_texture(folder, p.name, p.top, p.bottom, p.size);
    // Variant 1 in a darker shade of the make's colour, variant 2 in white.
    const char* const bikes[] = {
        "kx125", "yz125", "cr125", "rm125", "crf250", "kx250f", "rmz250", "yz250f"};
    for (const char* bike : bikes) {
        colour c = make_colour(bike);
        // Only the plastics are halved, for example {200, 20, 24} to {100, 10, 12}; bike_pixels
        // still adds its own bright stripes and grey metal.
        colour dark = {
            (unsigned char)(c.r / 2), (unsigned char)(c.g / 2), (unsigned char)(c.b / 2)};
        std::vector<unsigned char> pixels = bike_pixels(dark, 128);
        std::string path = path_in(folder, (std::string(bike) + "-alt1.png").c_str());
        ok &= report_written(
            write_tool_png(path.c_str(), pixels.data(), 128, 128, 3, nullptr, nullptr), path);
        // Only names containing "250" get a second variant, so the four 125 bikes have "-alt1"
        // alone.
        if (strstr(bike, "250")) {
            pixels = bike_pixels({235, 235, 235}, 128);
            path = path_in(folder, (std::string(bike) + "-alt2.png").c_str());
            ok &= report_written(
                write_tool_png(path.c_str(), pixels.data(), 128, 128, 3, nullptr, nullptr), path);
        }
    }
    return ok;
}

} // namespace

int write_bike_texture(const char* folder, const char* base)
{
    // base serves twice, as the file name and as the key to the colour, so renaming a bike can
    // change its plastics.
    std::vector<unsigned char> pixels = bike_pixels(make_colour(base), 128);
    std::string path = path_in(folder, (std::string(base) + ".png").c_str());
    return report_written(
        write_tool_png(path.c_str(), pixels.data(), 128, 128, 3, nullptr, nullptr), path);
}

int write_textures(const char* folder)
{
    const colour green = {30, 170, 40};
    const colour white = {255, 255, 255};
    const colour black = {10, 10, 10};
    // Both operands of & are evaluated, so every texture is tried even after a failure.
    int ok = write_plain(folder, "colors/white.png", white, 8) &
        write_plain(folder, "colors/black.png", black, 8) &
        write_part_texture(folder, "wheels.png", {40, 40, 40}, {170, 170, 175}, 64) &
        write_part_texture(folder, "rider_body.png", {30, 60, 160}, {200, 200, 200}, 128) &
        write_part_texture(folder, "rider_head.png", {220, 220, 220}, {30, 30, 30}, 64) &
        write_bike_texture(folder, "generic") & write_robot_variants(folder);
    // Flags wave for good at the start; the chequered flag waves once and stays.
    ok &= write_flag_animation(folder, "flags/green.seq", "flags/green3.png", green, white, 16, 1);
    ok &= write_flag_animation(
        folder, "flags/checkered.seq", "flags/checkered3.png", black, white, 32, 0);
    // The start flag is the green one under another name, through a chain of two links.
    ok &= write_link(folder, "flags/start.png", "@flags/waving.png");
    // "flags/start.png" leads to "flags/waving.png" and that to "flags/green.seq". Both links hold
    // LINK text despite their ".png" names, so a reader has to go by the content.
    ok &= write_link(folder, "flags/waving.png", "@flags/green.seq");
    return ok;
}

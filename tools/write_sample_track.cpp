// Writes the sample track's ground: the terrain files through the game's own terrain saver,
// the shadow map, tileinfo and texturelist with the track's materials, the tile and decal
// textures and the default roost texture.
#include "tools/sample_track.h"

#include <math.h>
#include <stdio.h>
#include <string.h>

#include <memory>
#include <string>
#include <vector>

#include "terrain/terrain_data.h"
#include "terrain/terrain_files.h"
#include "tools/sample_track_ground.h"
#include "tools/tool_files.h"
#include "tools/write_companion_maps.h"
#include "tools/write_images.h"

const char* const sample_track_folder = "tracks/riverside";

namespace {

const int tile_texture_side = 64;

// A ground material: how it grips, rolls, throws dirt and takes ruts, and how it looks.
struct material {
    const char* lines;                           // tileinfo lines after the texture
    float friction, roll_touching, roll_pressed; // texturelist values
    unsigned char colour[3];
    int variation;
    unsigned seed;
};

const material dirt = {
    "friction 1.15 1\nfriction 0.95 10\nfriction 0.8 30\n"
    "roll_resist 4 14 1\nroll_resist 6 20 40\n"
    "roost count=12 slip_threshold=3 r=122 g=88 b=58 size=0.2 grow=3 fade_a=-200\n"
    "roost count=4 r=96 g=70 b=48 size=0.45 grow=1 drag=0.3 vscale=0.7 fade_a=-120\n"
    "erode_depth 1\nerode_lower 50\nerode_upper 150\nerode_displacement 2\n"
    "erode_radius 4\nerode_max_slope 0.25\nerode_off_speed 10\nerode_on_speed 15\n",
    1.1f, 4.0f, 14.0f, {128, 92, 60}, 22, 11};
const material dirt_alt = {dirt.lines, 1.1f, 4.0f, 14.0f, {120, 86, 57}, 26, 12};
const material grass = {
    "friction 0.9 1\nfriction 0.6 15\n"
    "roll_resist 6 18 1\n"
    "roost count=6 slip_threshold=5 r=72 g=104 b=46 size=0.15 grow=2 fade_a=-300\n"
    "erode_depth 0.3\nerode_lower 80\nerode_upper 200\nerode_displacement 1\n"
    "erode_radius 3\nerode_max_slope 0.2\nerode_off_speed 12\nerode_on_speed 18\n",
    0.8f, 6.0f, 18.0f, {74, 112, 46}, 26, 21};
const material grass_alt = {grass.lines, 0.8f, 6.0f, 18.0f, {82, 118, 50}, 30, 22};
// The bank's face and top: turf too slick to climb or to hold a wheel across the slope, so that
// a bike pushed into it slides back down and is turned aside, and rolling as freely, so that a
// bike on the gently rising top rolls back to the lip; it takes no ruts.
const material bank_turf = {
    "friction 0.02 1\n"
    "roll_resist 1 3 1\n"
    "roost count=6 slip_threshold=5 r=66 g=96 b=44 size=0.15 grow=2 fade_a=-300\n"
    "erode_depth 0\n",
    0.02f, 1.0f, 3.0f, {66, 100, 44}, 26, 23};
// Along the bank's foot: clay so sticky that a wheel pushing the bike into the face cannot spin
// on it, so the bike rears up the face and falls back instead of standing against it; it takes no
// ruts.
const material bank_clay = {
    "friction 1.5 1\n"
    "roll_resist 6 18 1\n"
    "roost count=4 slip_threshold=6 r=120 g=78 b=52 size=0.2 grow=2 fade_a=-250\n"
    "erode_depth 0\n",
    1.5f, 6.0f, 18.0f, {138, 90, 60}, 18, 51};
const material mud = {
    "friction 0.6 1\nfriction 0.45 10\n"
    "roll_resist 10 40 1\nroll_resist 14 50 20\n"
    "roost splash=1 count=20 r=70 g=55 b=40 a=230 size=0.3 grow=2 drag=0.8 fade_a=-150\n"
    "erode_depth 2.5\nerode_lower 30\nerode_upper 120\nerode_displacement 3\n"
    "erode_radius 5\nerode_max_slope 0.35\nerode_off_speed 8\nerode_on_speed 12\n",
    0.55f, 10.0f, 40.0f, {78, 58, 42}, 10, 31};
const material sand = {
    "friction 0.8 1\nfriction 0.7 20\n"
    "roll_resist 12 45 1\n"
    "roost count=25 dig=1.5 r=210 g=190 b=140 size=0.15 grow=5 fade_a=-400\n"
    "erode_depth 2\nerode_lower 40\nerode_upper 120\nerode_displacement 2.5\n"
    "erode_radius 5\nerode_max_slope 0.3\nerode_off_speed 8\nerode_on_speed 12\n",
    0.75f, 12.0f, 45.0f, {204, 184, 138}, 14, 41};
const material transition = {
    "friction 1.0 1\nfriction 0.8 12\n"
    "roll_resist 5 16 1\n"
    "roost count=8 slip_threshold=4 r=104 g=96 b=54 size=0.18 grow=2.5 fade_a=-250\n"
    "erode_depth 0.6\nerode_lower 60\nerode_upper 170\nerode_displacement 1.5\n"
    "erode_radius 3.5\nerode_max_slope 0.22\nerode_off_speed 11\nerode_on_speed 16\n",
    0.95f, 5.0f, 16.0f, {0, 0, 0}, 0, 0};

struct tile_entry {
    std::string name; // texture file in the data folder
    const material* look;
    int mask; // corners of grass for transitions, else 0
};

std::vector<tile_entry> tile_entries()
{
    std::vector<tile_entry> tiles = {
        {"dirt.png", &dirt, 0},
        {"grass.png", &grass, 0},
        {"mud.png", &mud, 0},
        {"sand.png", &sand, 0},
        {"dirt-alt1.png", &dirt_alt, 0},
        {"grass-alt1.png", &grass_alt, 0},
    };
    for (int mask = 1; mask <= 14; mask++) {
        char name[32];
        snprintf(name, sizeof name, "dirt-grass-%d%d%d%d.png", mask >> 3 & 1, mask >> 2 & 1,
            mask >> 1 & 1, mask & 1);
        tiles.push_back({name, &transition, mask});
    }
    tiles.push_back({"bank.png", &bank_turf, 0});
    tiles.push_back({"clay.png", &bank_clay, 0});
    return tiles;
}

unsigned hash(unsigned x, unsigned y, unsigned seed)
{
    unsigned h = x * 374761393u + y * 668265263u + seed * 2246822519u;
    h = (h ^ (h >> 13)) * 1274126177u;
    return h ^ (h >> 16);
}

double unit_hash(unsigned x, unsigned y, unsigned seed)
{
    return (hash(x, y, seed) & 0xFFFFFF) / 16777216.0;
}

// Value noise that repeats every `period` cells of `cell` texels, so that tiles join seamlessly.
double tiling_noise(int x, int y, int cell, unsigned seed)
{
    int period = tile_texture_side / cell;
    double fx = (double)x / cell, fy = (double)y / cell;
    int x0 = (int)floor(fx), y0 = (int)floor(fy);
    double u = fx - x0, v = fy - y0;
    u = u * u * (3 - 2 * u);
    v = v * v * (3 - 2 * v);
    auto at = [&](int a, int b) {
        return unit_hash((unsigned)(a % period), (unsigned)(b % period), seed);
    };
    double top = at(x0, y0) * (1 - u) + at(x0 + 1, y0) * u;
    double bottom = at(x0, y0 + 1) * (1 - u) + at(x0 + 1, y0 + 1) * u;
    return top * (1 - v) + bottom * v;
}

void material_texel(const material& look, int x, int y, unsigned char* out)
{
    double n = 0.5 * tiling_noise(x, y, 16, look.seed) +
        0.3 * tiling_noise(x, y, 4, look.seed + 1) +
        0.2 * unit_hash((unsigned)x, (unsigned)y, look.seed + 2);
    double shade = (n - 0.5) * 2.0 * look.variation;
    for (int c = 0; c < 3; c++) {
        double v = look.colour[c] + shade;
        out[c] = (unsigned char)(v < 0 ? 0 : (v > 255 ? 255 : v));
    }
    out[3] = 255;
}

// Dirt with grass toward the corners whose mask bit is set (high bit: low x, low z). The
// tile's corners lie at 1/16 and 15/16 of the texture, the window the ground textures use.
void transition_texel(int mask, int x, int y, unsigned char* out)
{
    double u = ((x + 0.5) / tile_texture_side - 0.0625) / 0.875;
    double v = ((y + 0.5) / tile_texture_side - 0.0625) / 0.875;
    u = u < 0 ? 0 : (u > 1 ? 1 : u);
    v = v < 0 ? 0 : (v > 1 ? 1 : v);
    double c00 = mask >> 3 & 1, c10 = mask >> 2 & 1, c01 = mask >> 1 & 1, c11 = mask & 1;
    double b = (c00 * (1 - u) + c10 * u) * (1 - v) + (c01 * (1 - u) + c11 * u) * v;
    b += 0.3 * (tiling_noise(x, y, 8, 77) - 0.5);
    double w = b < 0.4 ? 0.0 : (b > 0.6 ? 1.0 : (b - 0.4) / 0.2);
    unsigned char d[4], g[4];
    material_texel(dirt, x, y, d);
    material_texel(grass, x, y, g);
    for (int c = 0; c < 3; c++)
        out[c] = (unsigned char)(d[c] * (1 - w) + g[c] * w + 0.5);
    out[3] = 255;
}

int write_tile_texture(const std::string& data_folder, const tile_entry& tile)
{
    std::vector<unsigned char> pixels(4 * tile_texture_side * tile_texture_side);
    for (int y = 0; y < tile_texture_side; y++) {
        for (int x = 0; x < tile_texture_side; x++) {
            unsigned char* texel = &pixels[4 * (x + tile_texture_side * y)];
            if (tile.mask)
                transition_texel(tile.mask, x, y, texel);
            else
                material_texel(*tile.look, x, y, texel);
        }
    }
    std::string path = data_folder + "/" + tile.name;
    return write_tool_png(
        path.c_str(), pixels.data(), tile_texture_side, tile_texture_side, 4, nullptr, nullptr);
}

// RGBA texture of width x height from a function of (u, v) in [0, 1) giving colour and alpha.
template <class texel_function>
int write_texture(const std::string& path, int width, int height, texel_function texel)
{
    std::vector<unsigned char> pixels(4 * (size_t)width * height);
    for (int y = 0; y < height; y++)
        for (int x = 0; x < width; x++)
            texel((x + 0.5) / width, (y + 0.5) / height, x, y,
                &pixels[4 * ((size_t)x + (size_t)width * y)]);
    return write_tool_png(path.c_str(), pixels.data(), width, height, 4, nullptr, nullptr);
}

// The puddle's ragged round edge.
int puddle_alpha(double u, double v, int x, int y)
{
    double r = sqrt((u - 0.5) * (u - 0.5) + (v - 0.5) * (v - 0.5)) * 2.0;
    r += 0.25 * (tiling_noise(x, y, 8, 91) - 0.5);
    double alpha = r < 0.7 ? 1.0 : (r > 0.95 ? 0.0 : (0.95 - r) / 0.25);
    return (int)(220 * alpha);
}

int write_decal_textures(const std::string& data_folder)
{
    std::string folder = data_folder + "/" + sample_track_folder;
    // A chalk line: the texture's s axis runs across the track.
    int line = write_texture(
        folder + "/startline.png", 256, 32, [](double, double v, int x, int y, unsigned char* out) {
            double edge = 1.0 - fabs(v - 0.5) * 2.0;
            double speck = unit_hash((unsigned)x, (unsigned)y, 5);
            out[0] = 240;
            out[1] = 238;
            out[2] = 230;
            double alpha = 255.0 * fmin(1.0, edge * 3.0) * (speck < 0.12 ? 0.4 : 0.9);
            out[3] = (unsigned char)alpha;
        });
    // Standing water: dark and glossy, a ragged round edge, with ripples that shine.
    int puddle = write_texture(
        folder + "/puddle.png", 64, 64, [](double u, double v, int x, int y, unsigned char* out) {
            double gloss = 20.0 * tiling_noise(x, y, 16, 92);
            out[0] = (unsigned char)(52 + gloss);
            out[1] = (unsigned char)(42 + gloss);
            out[2] = (unsigned char)(34 + gloss);
            out[3] = (unsigned char)puddle_alpha(u, v, x, y);
        });
    auto ripples = [](int x, int y) {
        double r = sqrt((x - 31.5) * (x - 31.5) + (y - 31.5) * (y - 31.5));
        return 0.8 * sin(r * 0.9);
    };
    auto alpha = [](int x, int y) { return puddle_alpha((x + 0.5) / 64, (y + 0.5) / 64, x, y); };
    int normals = write_normal_map(folder + "/puddle_tnorm.png", 64, 64, ripples, 1, alpha);
    int shine = write_texture(folder + "/puddle_tspec.png", 64, 64,
        [](double u, double v, int x, int y, unsigned char* out) {
            out[0] = 230; // strength
            out[1] = 48;  // exponent / 128: 24
            out[2] = 0;
            out[3] = (unsigned char)puddle_alpha(u, v, x, y);
        });
    return line && puddle && normals && shine;
}

// The default roost texture: a soft round speck, coloured by each roost type.
int write_roost_texture(const std::string& data_folder)
{
    return write_texture(
        data_folder + "/roost.png", 32, 32, [](double u, double v, int, int, unsigned char* out) {
            double r = sqrt((u - 0.5) * (u - 0.5) + (v - 0.5) * (v - 0.5)) * 2.0;
            double alpha = r >= 1.0 ? 0.0 : (1.0 - r) * (1.0 - r) * (3.0 - 2.0 * (1.0 - r));
            out[0] = out[1] = out[2] = 255;
            out[3] = (unsigned char)(255 * alpha);
        });
}

std::string tileinfo_text(const std::vector<tile_entry>& tiles)
{
    std::string text;
    for (const tile_entry& tile : tiles)
        text += "texture @" + tile.name + "\n" + tile.look->lines + "addtile\n";
    return text;
}

// The older form of the same materials, for readers of tracks without a tileinfo.
std::string texturelist_text(const std::vector<tile_entry>& tiles)
{
    std::string text;
    for (const tile_entry& tile : tiles) {
        char line[128];
        snprintf(line, sizeof line, "%g %g %g %s\n", tile.look->friction, tile.look->roll_touching,
            tile.look->roll_pressed, tile.name.c_str());
        text += line;
    }
    return text;
}

int write_shadow_map(const terrain_data* terrain, const std::string& folder)
{
    size_t samples = (size_t)terrain->dim * terrain->dim;
    std::vector<unsigned char> light(samples);
    for (size_t k = 0; k < samples; k++)
        light[k] = (unsigned char)(255 - terrain->shadows[k]);
    std::string path = folder + "/shadows.pgm";
    return write_tool_pgm(path.c_str(), light.data(), terrain->dim, terrain->dim);
}

} // namespace

int write_sample_track(const char* data_folder)
{
    std::string data = data_folder;
    std::string folder = data + "/" + sample_track_folder;
    std::unique_ptr<terrain_data> terrain = std::make_unique<terrain_data>();
    reset_terrain(terrain.get());
    make_sample_ground(terrain.get());
    std::vector<tile_entry> tiles = tile_entries();
    int written = write_terrain_files(terrain.get(), folder.c_str()) &&
        write_shadow_map(terrain.get(), folder) &&
        write_tool_text(folder + "/tileinfo", tileinfo_text(tiles)) &&
        write_tool_text(folder + "/texturelist", texturelist_text(tiles)) &&
        write_tool_text(folder + "/desc", "Riverside MX\n") && write_decal_textures(data) &&
        write_roost_texture(data);
    for (const tile_entry& tile : tiles)
        written = written && write_tile_texture(data, tile);
    free_terrain(terrain.get());
    if (!written)
        fprintf(stderr, "Can't write the sample track into %s\n", folder.c_str());
    return written;
}

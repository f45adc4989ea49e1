// Models are boxes, tubes and plates of the model builder; shapes are a few spheres along them;
// pictures are drawn here pixel by pixel.
#include "tools/track_object_assets.h"

#include "terrain/collision_shape.h"
#include "tools/model_builder.h"
#include "tools/sample_track_ground.h"
#include "tools/tool_files.h"
#include "tools/write_images.h"

#include <cmath>
#include <string>
#include <vector>

namespace {

const uv_rect whole = {0, 0, 1, 1};

struct sphere {
    float x, y, z, radius;
};

// Straw and wood give a little; the start gate is steel.
struct surface {
    float friction, stiffness, damping;
};
const surface straw = {0.8f, 4000, 400};
const surface wood = {0.6f, 20000, 2000};
const surface steel = {0.3f, 25000, 2500};

int write_shape(
    const char* folder, const char* name, const std::vector<sphere>& spheres, const surface& s)
{
    std::vector<shape_sphere> shape;
    for (const sphere& p : spheres)
        shape.push_back({p.x, p.y, p.z, p.radius, s.friction, s.stiffness, s.damping});
    std::string path = path_in(folder, name);
    return report_written(write_tool_shape(path, shape.data(), int(shape.size())), path);
}

int write_model(const char* folder, const char* name, const tool_model& model)
{
    std::string path = path_in(folder, name);
    return report_written(write_tool_model(path.c_str(), model), path);
}

// The gate across a bike's path, local x across, -z the way riders go: a grate hinged at the
// origin that lies on the ground toward the riders once dropped, which is how the model stands;
// the race raises it about the hinge until the drop, and the bikes ride over it after.
const float start_gate_length = 3.5f; // from the hinge toward the rider
tool_model start_gate_model()
{
    tool_model model = {0, {}};
    tool_piece piece = make_piece(8.0f, 1, 1, 1);
    const float grate[3] = {0, 0.04f, start_gate_length / 2},
                grate_half[3] = {1.4f, 0.04f, start_gate_length / 2};
    add_box(&piece, grate, grate_half, whole);
    for (float x : {-1.35f, 1.35f}) {
        const float from[3] = {x, 0.06f, 0}, to[3] = {x, 0.06f, start_gate_length};
        add_tube(&piece, from, to, 0.06f, 6, whole);
    }
    model.pieces.push_back(piece);
    return model;
}

tool_model hay_bale_model()
{
    tool_model model = {0, {}};
    tool_piece piece = make_piece(0, 1, 1, 1);
    const float centre[3] = {0, 1, 0}, half[3] = {2, 1, 1};
    add_box(&piece, centre, half, whole);
    model.pieces.push_back(piece);
    return model;
}

tool_model tree_model()
{
    tool_model model = {0, {}};
    tool_piece trunk = make_piece(0, 1, 1, 1);
    const float from[3] = {0, 0, 0}, to[3] = {0, 7, 0};
    add_tube(&trunk, from, to, 0.5f, 8, {0, 0.5f, 0.5f, 1});
    const float crown[3] = {0, 10, 0}, crown_half[3] = {3, 3.5f, 3};
    add_box(&trunk, crown, crown_half, {0.5f, 0, 1, 1});
    model.pieces.push_back(trunk);
    return model;
}

// A flat sign that is drawn turned toward the eye, so it faces +z.
tool_model banner_model()
{
    tool_model model = {0, {}};
    tool_piece piece = make_piece(-2, 1, 1, 1);
    const float centre[3] = {0, 4, 0}, half[2] = {5, 1.5f};
    add_plate(&piece, centre, 2, 1, half, whole);
    model.pieces.push_back(piece);
    return model;
}

tool_model fence_model()
{
    tool_model model = {0, {}};
    tool_piece piece = make_piece(0, 1, 1, 1);
    const float boards[3] = {0, fence_panel_height / 2, 0},
                boards_half[3] = {fence_panel_length / 2, fence_panel_height / 2, 0.15f};
    add_box(&piece, boards, boards_half, {0, 0, 0.75f, 1});
    for (float x : {-fence_panel_length / 2, fence_panel_length / 2}) {
        const float from[3] = {x, 0, 0}, to[3] = {x, fence_panel_height + 0.5f, 0};
        add_tube(&piece, from, to, 0.3f, 8, {0.75f, 0, 1, 1});
    }
    model.pieces.push_back(piece);
    return model;
}

// Pictures: f(x, y) gives each pixel's RGBA.
template <typename pixel_function>
std::vector<unsigned char> draw_picture(int width, int height, int channels, pixel_function f)
{
    std::vector<unsigned char> pixels(size_t(width) * height * channels);
    for (int y = 0; y < height; y++)
        for (int x = 0; x < width; x++) {
            unsigned char rgba[4];
            f(x, y, rgba);
            for (int c = 0; c < channels; c++)
                pixels[(size_t(y) * width + x) * channels + c] = rgba[c];
        }
    return pixels;
}

void set_rgba(unsigned char* p, int r, int g, int b, int a)
{
    p[0] = (unsigned char)r;
    p[1] = (unsigned char)g;
    p[2] = (unsigned char)b;
    p[3] = (unsigned char)a;
}

int write_png(const char* folder, const char* name, int width, int height, int channels,
    const std::vector<unsigned char>& pixels)
{
    std::string path = path_in(folder, name);
    return report_written(
        write_tool_png(path.c_str(), pixels.data(), width, height, channels, nullptr, nullptr),
        path);
}

int write_statue_textures(const char* folder)
{
    auto straw_colour = [](int x, int y, unsigned char* p) {
        int streak = ((x * 7 + y * 3) % 11) * 4;
        set_rgba(p, 200 - streak, 170 - streak, 90, 255);
    };
    auto tree_colour = [](int x, int y, unsigned char* p) {
        if (x < 32)
            set_rgba(p, 90 + (y % 8) * 3, 64, 40, 255); // bark
        else
            set_rgba(p, 40, 100 + ((x + y) % 9) * 6, 36, 255); // leaves
    };
    auto banner_colour = [](int x, int y, unsigned char* p) {
        bool stripe = (y / 8) % 2 == 0 && x > 8 && x < 120;
        set_rgba(p, stripe ? 240 : 20, stripe ? 200 : 60, stripe ? 20 : 160, 255);
    };
    // Boards on the left three quarters, the posts' grey on the right.
    auto fence_colour = [](int x, int y, unsigned char* p) {
        if (x >= 48) {
            set_rgba(p, 110, 110, 105, 255);
            return;
        }
        int grain = ((x * 5 + y * 13) % 7) * 3, gap = y % 16 == 0 ? 50 : 0;
        set_rgba(p, 150 - grain - gap, 115 - grain - gap, 70 - gap / 2, 255);
    };
    auto gate_colour = [](int x, int y, unsigned char* p) {
        set_rgba(p, ((x / 8 + y / 8) & 1) ? 200 : 40, 40, 40, 255);
    };
    std::vector<unsigned char> gate = draw_picture(32, 32, 3, gate_colour);
    std::string gate_path = path_in(folder, "startgate.ppm");
    return write_png(folder, "haybale.png", 64, 64, 3, draw_picture(64, 64, 3, straw_colour)) &
        write_png(folder, "tree.png", 64, 64, 3, draw_picture(64, 64, 3, tree_colour)) &
        write_png(folder, "banner.png", 128, 32, 3, draw_picture(128, 32, 3, banner_colour)) &
        write_png(folder, "fence.png", 64, 64, 3, draw_picture(64, 64, 3, fence_colour)) &
        report_written(write_tool_ppm(gate_path.c_str(), gate.data(), 32, 32), gate_path);
}

int write_statue_shapes(const char* folder)
{
    std::vector<sphere> gate, bale, tree;
    // The grate's free end. Dropped, 0.15 ft under the ground, so nothing rides on it;
    // raised, a bar across at the height of the front axle, an eighth of a foot before the
    // front tyre of a bike at its start place, that pushes a wheel back, never up.
    for (float x : {-0.9f, 0.0f, 0.9f})
        gate.push_back({x, -0.65f, 3.1f, 0.5f});
    for (float x : {-1.0f, 0.0f, 1.0f})
        bale.push_back({x, 1, 0, 1});
    for (float y : {1.0f, 3.0f, 5.0f})
        tree.push_back({0, y, 0, 0.6f});
    return write_shape(folder, "startgate.shp", gate, steel) &
        write_shape(folder, "haybale.shp", bale, straw) &
        write_shape(folder, "tree.shp", tree, wood);
}

// The sky box's faces are 64 texels across, drawn with texture coordinates inset by 1/128.
constexpr int sky_side = 64;
constexpr float sun_radius = 3; // texels
constexpr float sun_glow = 1.5f;

// The texel position along a face of a point at -1..1 across it.
float sky_texel(float across)
{
    float s = 1.0f / 128 + (across + 1) / 2 * (126.0f / 128);
    return s * sky_side;
}

// Six faces of a sky box from the horizon's haze up to deep blue, and the reflection picture.
int write_sky(const char* folder)
{
    auto side = [](int, int y, unsigned char* p) {
        float t = y / 63.0f; // 0 at the top
        set_rgba(p, int(70 + 120 * t), int(120 + 90 * t), int(200 + 40 * t), 255);
    };
    // The sun where its direction meets the top face, bright enough for the lens flare.
    const float* sun = sample_sun_vector;
    float sun_x = sky_texel(sun[0] / sun[1]), sun_y = sky_texel(-sun[2] / sun[1]);
    auto up = [sun_x, sun_y](int x, int y, unsigned char* p) {
        float d = std::hypot(x + 0.5f - sun_x, y + 0.5f - sun_y);
        float k = d < sun_radius        ? 1
            : d < sun_radius + sun_glow ? 1 - (d - sun_radius) / sun_glow
                                        : 0;
        set_rgba(p, int(70 + 185 * k), int(120 + 130 * k), int(200 + 35 * k), 255);
    };
    auto env = [](int x, int y, unsigned char* p) {
        float t = y / 63.0f;
        set_rgba(p, int(120 + 100 * t) - (x % 16), int(150 + 70 * t), int(210 + 30 * t), 255);
    };
    int ok = 1;
    for (const char* name : {"sky-n.ppm", "sky-e.ppm", "sky-s.ppm", "sky-w.ppm"}) {
        std::vector<unsigned char> pixels = draw_picture(64, 64, 3, side);
        std::string path = path_in(folder, name);
        ok &= report_written(write_tool_ppm(path.c_str(), pixels.data(), 64, 64), path);
    }
    std::vector<unsigned char> top = draw_picture(64, 64, 3, up);
    std::vector<unsigned char> reflection = draw_picture(64, 64, 3, env);
    std::string top_path = path_in(folder, "sky-u.ppm"), env_path = path_in(folder, "sky-env.ppm");
    ok &= report_written(write_tool_ppm(top_path.c_str(), top.data(), 64, 64), top_path);
    ok &= report_written(write_tool_ppm(env_path.c_str(), reflection.data(), 64, 64), env_path);
    return ok;
}

int write_flare(const char* folder)
{
    auto glow = [](int x, int y, unsigned char* p) {
        float dx = (x - 31.5f) / 32, dy = (y - 31.5f) / 32;
        float d = std::sqrt(dx * dx + dy * dy);
        float a = d < 1 ? (1 - d) * (1 - d) : 0;
        set_rgba(p, 255, 255, 255, int(a * 255));
    };
    return write_png(folder, "flare.png", 64, 64, 4, draw_picture(64, 64, 4, glow));
}

// A board on a pole: the board's colour with a pattern, transparent around it.
struct board_look {
    const char* name;
    unsigned char colour[3];
    int pattern; // 0 plain, 1 stripe, 2 chequer, 3 cross
};

int write_board(const char* folder, const board_look& look)
{
    auto pixel = [&look](int x, int y, unsigned char* p) {
        bool pole = x >= 30 && x < 34 && y >= 32;
        bool board = x >= 4 && x < 60 && y >= 4 && y < 36;
        if (!board) {
            if (pole)
                set_rgba(p, 60, 60, 60, 255);
            else
                set_rgba(p, 255, 255, 255, 0);
            return;
        }
        bool mark = false;
        if (look.pattern == 1)
            mark = y >= 16 && y < 24;
        if (look.pattern == 2)
            mark = ((x / 8) + (y / 8)) % 2 == 0;
        if (look.pattern == 3)
            mark = std::abs((x - 4) - (y - 4) * 56 / 32) < 4 ||
                std::abs((x - 4) - (35 - y) * 56 / 32) < 4;
        if (mark)
            set_rgba(p, 20, 20, 20, 255);
        else
            set_rgba(p, look.colour[0], look.colour[1], look.colour[2], 255);
    };
    return write_png(folder, look.name, 64, 64, 4, draw_picture(64, 64, 4, pixel));
}

int write_boards(const char* folder)
{
    static const board_look boards[] = {
        {"boards/start-30.png", {240, 240, 240}, 1},
        {"boards/start-sideways.png", {240, 240, 240}, 3},
        {"boards/start-ready.png", {240, 200, 20}, 0},
        {"boards/start-go.png", {30, 170, 40}, 0},
        {"boards/start-done.png", {120, 120, 120}, 0},
        {"boards/lap-half.png", {240, 240, 240}, 3},
        {"boards/lap-last.png", {250, 250, 250}, 0},
        {"boards/flagger-calm.png", {30, 170, 40}, 1},
        {"boards/flagger-yellow.png", {250, 220, 0}, 0},
        {"boards/sign.png", {255, 255, 255}, 1},
    };
    int ok = 1;
    for (const board_look& board : boards)
        ok &= write_board(folder, board);
    return ok;
}

} // namespace

int write_track_object_assets(const char* folder)
{
    return write_model(folder, "startgate.qm", start_gate_model()) &
        write_model(folder, "haybale.qm", hay_bale_model()) &
        write_model(folder, "tree.qm", tree_model()) &
        write_model(folder, "banner.qm", banner_model()) &
        write_model(folder, "fence.qm", fence_model()) & write_statue_textures(folder) &
        write_statue_shapes(folder) & write_sky(folder) & write_flare(folder) &
        write_boards(folder);
}

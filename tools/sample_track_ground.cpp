// The sample track's ground, made from a closed centreline: heights from a rolling base ringed
// by a bank, the track surface levelled across and shaped along it by jumps, whoops and a
// mud hollow, berms on the outside of the turns; then tiles, light, shadows and decals.
#include "tools/sample_track_ground.h"

#include <math.h>
#include <string.h>

#include <vector>

#include "platform/growable_array.h"
#include "platform/memory.h"
#include "resources/angles.h"
#include "resources/intern.h"

const float sample_sun_vector[3] = {-0.42426407f, 0.8f, 0.42426407f};
const float sample_sun_colour[3] = {0.78f, 0.74f, 0.66f};
const float sample_ambient[3] = {0.34f, 0.36f, 0.42f};

namespace {

const double track_half_width = sample_track_width / 2;
const double shoulder = 10.0; // from the track edge to untouched ground
const double berm_top = 3.0;  // flat top of a berm beyond the track edge
const double influence = track_half_width + shoulder;
const double lowest_ground = 0.0;            // the dry pond's floor
const double highest_ground = 40.0;          // the bank's top in the world's corners
const double shoulders_nearest_edge = 105.0; // feet from the terrain's edge
const double shoulders_corner = 100.0;       // where that distance starts rounding the corners

// The lip stands up over one sample spacing: a step in the edge distance between two samples
// would turn into a staircase round the corners, whose steps catch a wheel. Behind it the top
// rises steeply for a few feet, so that no bike comes to rest across the lip's edge, then gently,
// to the highest ground only in the world's corners: slick turf holds a wheel on no slope steeper
// than a fiftieth, and this one is twice that.
const double bank_face_share = 4.0 / 7.0; // of the way from the ground to the top
const double bank_lip_width = sample_track_spacing;
const double bank_ridge_rise = 2.0, bank_ridge_width = 3.0;
const double bank_top_climb = 0.04; // feet up for every foot nearer the edge

struct point2 {
    double x, z;
};

// The loop, counter-clockwise seen from above, in feet; a Catmull-Rom spline runs through them.
const point2 control_points[] = {
    {200, 150},
    {300, 150},
    {400, 150},
    {500, 150},
    {580, 165},
    {630, 230},
    {600, 320},
    {480, 330},
    {380, 300},
    {300, 360},
    {320, 450},
    {450, 470},
    {580, 450},
    {640, 540},
    {580, 630},
    {500, 640},
    {420, 640},
    {340, 638},
    {260, 630},
    {150, 560},
    {130, 460},
    {130, 360},
    {140, 260},
    {160, 190},
};
const int control_count = sizeof control_points / sizeof control_points[0];
const int steps_per_span = 64;

const point2 pond_centre = {240, 260};
const double pond_radius = 45.0;
const point2 sand_centre = {330, 545};
const double sand_radius = 25.0;

enum feature_kind { tabletop, double_jump, whoops, step_up, rollers, mud_hollow };

struct feature {
    feature_kind kind;
    double start; // arc length along the loop, feet
};

// Arc positions on the straights of the loop.
const feature features[] = {
    {tabletop, 150},
    {rollers, 610},
    {mud_hollow, 1150},
    {double_jump, 1540},
    {step_up, 1650},
    {whoops, 2040},
};

struct centreline {
    std::vector<point2> points;
    std::vector<double> arc;       // length from the first point
    std::vector<double> curvature; // 1/ft, positive turning toward +z from +x
    double length;
};

struct track_place {
    bool near;       // within the track's influence
    double distance; // from the centreline
    double lateral;  // signed, positive on the left of the direction of travel
    double arc;
    double curvature;
    point2 centre;
};

double smoothstep(double t)
{
    t = t < 0.0 ? 0.0 : (t > 1.0 ? 1.0 : t);
    return t * t * (3.0 - 2.0 * t);
}

double distance(point2 a, point2 b)
{
    return sqrt((a.x - b.x) * (a.x - b.x) + (a.z - b.z) * (a.z - b.z));
}

point2 catmull_rom(point2 p0, point2 p1, point2 p2, point2 p3, double t)
{
    double t2 = t * t, t3 = t2 * t;
    auto blend = [&](double a, double b, double c, double d) {
        return 0.5 *
            (2 * b + (c - a) * t + (2 * a - 5 * b + 4 * c - d) * t2 + (3 * b - a - 3 * c + d) * t3);
    };
    return {blend(p0.x, p1.x, p2.x, p3.x), blend(p0.z, p1.z, p2.z, p3.z)};
}

centreline make_centreline()
{
    centreline line;
    for (int i = 0; i < control_count; i++) {
        const point2& p0 = control_points[(i + control_count - 1) % control_count];
        const point2& p1 = control_points[i];
        const point2& p2 = control_points[(i + 1) % control_count];
        const point2& p3 = control_points[(i + 2) % control_count];
        for (int k = 0; k < steps_per_span; k++)
            line.points.push_back(catmull_rom(p0, p1, p2, p3, (double)k / steps_per_span));
    }
    int count = (int)line.points.size();
    double length = 0.0;
    for (int i = 0; i < count; i++) {
        line.arc.push_back(length);
        length += distance(line.points[i], line.points[(i + 1) % count]);
    }
    line.length = length;
    // Heading change over about 8 ft on either side.
    std::vector<double> heading(count);
    for (int i = 0; i < count; i++) {
        const point2& a = line.points[i];
        const point2& b = line.points[(i + 1) % count];
        heading[i] = atan2(b.z - a.z, b.x - a.x);
    }
    const int window = 16;
    for (int i = 0; i < count; i++) {
        int before = (i + count - window) % count, after = (i + window) % count;
        double span = line.arc[after] - line.arc[before];
        if (span <= 0.0)
            span += length;
        line.curvature.push_back(wrap_angle(heading[after] - heading[before]) / span);
    }
    return line;
}

// Segments of the centreline by 16-ft cells, for finding the nearest point quickly.
struct segment_grid {
    double cell;
    int cells;
    std::vector<std::vector<int>> segments;
};

segment_grid make_segment_grid(const centreline& line, double world_size)
{
    segment_grid grid;
    grid.cell = 16.0;
    grid.cells = (int)ceil(world_size / grid.cell) + 1;
    grid.segments.resize((size_t)grid.cells * grid.cells);
    int count = (int)line.points.size();
    int reach = (int)ceil(influence / grid.cell);
    for (int i = 0; i < count; i++) {
        const point2& a = line.points[i];
        const point2& b = line.points[(i + 1) % count];
        int x0 = (int)floor(fmin(a.x, b.x) / grid.cell) - reach,
            x1 = (int)floor(fmax(a.x, b.x) / grid.cell) + reach;
        int z0 = (int)floor(fmin(a.z, b.z) / grid.cell) - reach,
            z1 = (int)floor(fmax(a.z, b.z) / grid.cell) + reach;
        for (int cz = z0 < 0 ? 0 : z0; cz <= z1 && cz < grid.cells; cz++)
            for (int cx = x0 < 0 ? 0 : x0; cx <= x1 && cx < grid.cells; cx++)
                grid.segments[(size_t)cz * grid.cells + cx].push_back(i);
    }
    return grid;
}

track_place find_track_place(const centreline& line, const segment_grid& grid, point2 p)
{
    track_place place = {};
    int cx = (int)floor(p.x / grid.cell), cz = (int)floor(p.z / grid.cell);
    if (cx < 0 || cz < 0 || cx >= grid.cells || cz >= grid.cells)
        return place;
    double best = influence;
    int count = (int)line.points.size();
    for (int i : grid.segments[(size_t)cz * grid.cells + cx]) {
        const point2& a = line.points[i];
        const point2& b = line.points[(i + 1) % count];
        double dx = b.x - a.x, dz = b.z - a.z;
        double length_squared = dx * dx + dz * dz;
        double t = ((p.x - a.x) * dx + (p.z - a.z) * dz) / length_squared;
        t = t < 0.0 ? 0.0 : (t > 1.0 ? 1.0 : t);
        point2 c = {a.x + t * dx, a.z + t * dz};
        double d = distance(p, c);
        if (d >= best)
            continue;
        best = d;
        double length = sqrt(length_squared);
        place.near = true;
        place.distance = d;
        place.lateral = (dx * (p.z - c.z) - dz * (p.x - c.x)) / length;
        place.arc = line.arc[i] + t * length;
        place.curvature = line.curvature[i] * (1.0 - t) + line.curvature[(i + 1) % count] * t;
        place.centre = c;
    }
    return place;
}

// Distance from the terrain's edge: straight in along the sides, and on quarter circles round
// the corners, which begin corner feet in from both edges.
double rounded_edge_distance(double x, double z, double world_size, double corner)
{
    double a = fmin(x, world_size - x), b = fmin(z, world_size - z);
    if (a >= corner || b >= corner)
        return fmin(a, b);
    return corner - hypot(corner - a, corner - b);
}

// Rolling ground up to the bank round the run-off area. Toward the edges the ground rises
// slightly from 110 ft in, under the course's outer shoulders, and keeps the height it has at
// 105 ft, the nearest they come to an edge, out to the bank.
double base_height(double x, double z, double world_size)
{
    double h = 5.0 + 2.5 * sin(x / 97.0) * cos(z / 131.0) + 1.5 * sin((x + z) / 53.0);
    double shoulders = rounded_edge_distance(x, z, world_size, shoulders_corner);
    h += 46.0 * smoothstep(1.0 - fmax(shoulders, shoulders_nearest_edge) / 110.0);
    double pond = distance({x, z}, pond_centre);
    h -= 11.0 * (1.0 - smoothstep(pond / pond_radius));
    return sample_bank_height(sample_edge_distance(x, z, world_size), h);
}

// Height of a feature at offset u feet from its start.
double feature_height(feature_kind kind, double u)
{
    switch (kind) {
    case tabletop: // 24 ft face to 6 ft, 36 ft table, 30 ft landing
        if (u < 0.0 || u > 90.0)
            return 0.0;
        if (u < 24.0)
            return 6.0 * pow(u / 24.0, 1.3);
        if (u < 60.0)
            return 6.0;
        return 6.0 * (1.0 - smoothstep((u - 60.0) / 30.0));
    case double_jump: // two 5 ft ramps with a 22 ft gap between their faces
        if (u < 0.0 || u > 75.0)
            return 0.0;
        if (u < 20.0)
            return 5.0 * pow(u / 20.0, 1.2);
        if (u < 26.0)
            return 5.0 * (1.0 - smoothstep((u - 20.0) / 6.0));
        if (u < 42.0)
            return 0.0;
        if (u < 48.0)
            return 5.0 * smoothstep((u - 42.0) / 6.0);
        return 5.0 * (1.0 - smoothstep((u - 48.0) / 27.0));
    case whoops: // ten bumps of 1.4 ft, 12 ft apart
        if (u < 0.0 || u > 120.0)
            return 0.0;
        return 0.7 * (1.0 - cos(2.0 * M_PI * u / 12.0));
    case step_up: // up 4 ft, a 30 ft top, 40 ft back down
        if (u < 0.0 || u > 85.0)
            return 0.0;
        if (u < 15.0)
            return 4.0 * smoothstep(u / 15.0);
        if (u < 45.0)
            return 4.0;
        return 4.0 * (1.0 - smoothstep((u - 45.0) / 40.0));
    case rollers: // three rollers of 2.5 ft
        if (u < 0.0 || u > 90.0)
            return 0.0;
        return 1.25 * (1.0 - cos(2.0 * M_PI * u / 30.0));
    case mud_hollow: // a shallow dip that holds the mud
        if (u < 0.0 || u > 40.0)
            return 0.0;
        return -0.6 * sin(M_PI * u / 40.0);
    }
    return 0.0;
}

double profile_height(double arc, double length)
{
    double h = 0.0;
    for (const feature& f : features) {
        double u = arc - f.start;
        if (u < -length / 2)
            u += length;
        h += feature_height(f.kind, u);
    }
    return h;
}

bool in_mud(const track_place& place, double length)
{
    for (const feature& f : features) {
        if (f.kind != mud_hollow)
            continue;
        double u = place.arc - f.start;
        if (u < -length / 2)
            u += length;
        return place.near && fabs(place.lateral) <= track_half_width - 1.0 && u >= 4.0 && u <= 36.0;
    }
    return false;
}

// Berm on the outside of a turn: up to 5 ft at the track edge, higher in tighter turns, rising
// with the square of the distance from the centreline.
double berm_height(const track_place& place)
{
    if (place.lateral * place.curvature >= 0.0)
        return 0.0;
    double height = fmin(5.0, 250.0 * fabs(place.curvature));
    double across = fmin(fabs(place.lateral), track_half_width) / track_half_width;
    return height * across * across;
}

double ground_height(const track_place& place, point2 p, const centreline& line, double world_size)
{
    double base = base_height(p.x, p.z, world_size);
    double h = base;
    if (place.near) {
        double road = base_height(place.centre.x, place.centre.z, world_size) +
            profile_height(place.arc, line.length);
        double track = road + berm_height(place);
        double w = 1.0 -
            smoothstep((place.distance - track_half_width - berm_top) / (shoulder - berm_top));
        h = w * track + (1.0 - w) * base;
    }
    return fmin(fmax(h, lowest_ground), highest_ground);
}

int pick_tile(const terrain_data* terrain, const std::vector<track_place>& places, double length,
    int tx, int tz)
{
    int dim = terrain->dim;
    const int corners[4][2] = {{0, 0}, {2, 0}, {0, 2}, {2, 2}}; // the mask's bits, high first
    int mask = 0, mud = 0, sand = 0, face = 0, clay = 0;
    for (int c = 0; c < 4; c++) {
        int i = 2 * tx + corners[c][0], j = 2 * tz + corners[c][1];
        const track_place& place = places[i + (size_t)dim * j];
        bool track = place.near && fabs(place.lateral) <= track_half_width + 1.5;
        mask = mask * 2 + (track ? 0 : 1);
        mud += in_mud(place, length);
        point2 p = {i * terrain->sample_spacing, j * terrain->sample_spacing};
        sand += distance(p, sand_centre) <= sand_radius;
        double edge = sample_edge_distance(p.x, p.z, terrain->world_size);
        face += edge < sample_bank_foot - sample_bank_clay_up;
        clay += edge < sample_bank_foot + sample_bank_clay_out;
    }
    bool variant = ((unsigned)tx * 73856093u ^ (unsigned)tz * 19349663u) % 7 == 0;
    if (face > 0) // touching the face above the clay band
        return sample_bank_face;
    if (clay > 0)
        return sample_bank_clay;
    if (mud == 4)
        return sample_mud;
    if (sand == 4)
        return sample_sand;
    if (mask == 0)
        return variant ? sample_dirt_alt : sample_dirt;
    if (mask == 15)
        return variant ? sample_grass_alt : sample_grass;
    return sample_transition(mask);
}

// Shadow amount per sample: 255 where the terrain stands between the sample and the sun,
// softened over the neighbouring samples.
void make_shadows(terrain_data* terrain)
{
    int dim = terrain->dim;
    float s = terrain->sample_spacing;
    double flat = sqrt(
        sample_sun_vector[0] * sample_sun_vector[0] + sample_sun_vector[2] * sample_sun_vector[2]);
    double step_x = sample_sun_vector[0] / flat * s, step_z = sample_sun_vector[2] / flat * s;
    double rise = sample_sun_vector[1] / flat * s;
    std::vector<unsigned char> hard((size_t)dim * dim);
    for (int j = 0; j < dim; j++) {
        for (int i = 0; i < dim; i++) {
            double x = i * s, z = j * s, y = terrain->heights[i + (size_t)dim * j] + 0.05;
            unsigned char shadow = 0;
            while (y < terrain->max_height && x >= 0 && z >= 0 && x <= terrain->world_size &&
                z <= terrain->world_size) {
                x += step_x;
                z += step_z;
                y += rise;
                if (terrain_height_at(terrain, (float)x, (float)z) > y) {
                    shadow = 255;
                    break;
                }
            }
            hard[i + (size_t)dim * j] = shadow;
        }
    }
    for (int j = 0; j < dim; j++) {
        for (int i = 0; i < dim; i++) {
            int sum = 0, count = 0;
            for (int dj = -1; dj <= 1; dj++) {
                for (int di = -1; di <= 1; di++) {
                    int a = i + di, b = j + dj;
                    if (a < 0 || b < 0 || a >= dim || b >= dim)
                        continue;
                    sum += hard[a + (size_t)dim * b];
                    count++;
                }
            }
            terrain->shadows[i + (size_t)dim * j] = (unsigned char)(sum / count);
        }
    }
}

// Half-intensity light per sample: sun by the smooth normal, dimmed by shadow, plus the sky.
void make_shading(terrain_data* terrain)
{
    int dim = terrain->dim;
    for (int j = 0; j < dim; j++) {
        for (int i = 0; i < dim; i++) {
            size_t k = i + (size_t)dim * j;
            float n[3];
            sample_normal(terrain, i, j, n);
            float d = sample_sun_vector[0] * n[0] + sample_sun_vector[1] * n[1] +
                sample_sun_vector[2] * n[2];
            d = d < 0.0f ? 0.0f : (d > 1.0f ? 1.0f : d);
            float f = d * (1.0f - terrain->shadows[k] / 255.0f);
            for (int c = 0; c < 3; c++) {
                float v = (sample_sun_colour[c] * f + sample_ambient[c]) * 0.5f;
                int byte = (int)(v * 255.0f);
                terrain->shading[3 * k + c] = (unsigned char)(byte > 255 ? 255 : byte);
            }
        }
    }
}

void add_decal(
    terrain_data* terrain, point2 at, double angle, float size, float aspect, const char* name)
{
    decal d = {};
    d.x = (float)at.x;
    d.z = (float)at.z;
    d.angle = (float)angle;
    d.size = size;
    d.aspect = aspect;
    d.sin_angle = (float)sin(d.angle);
    d.cos_angle = (float)cos(d.angle);
    d.name = intern_name(name);
    array_append(&terrain->decals, &d);
}

// The centreline point at an arc length and the heading of travel there (radians from +x
// toward +z).
void centre_at(const centreline& line, double arc, point2* p, double* heading)
{
    arc = fmod(arc, line.length);
    if (arc < 0.0)
        arc += line.length;
    size_t i = 0;
    while (i + 1 < line.arc.size() && line.arc[i + 1] <= arc)
        i++;
    const point2& a = line.points[i];
    const point2& b = line.points[(i + 1) % line.points.size()];
    double t = (arc - line.arc[i]) / distance(a, b);
    *p = {a.x + t * (b.x - a.x), a.z + t * (b.z - a.z)};
    *heading = atan2(b.z - a.z, b.x - a.x);
}

// The start line across the track, and puddles in the mud hollow.
void make_decals(terrain_data* terrain, const centreline& line)
{
    init_growable_array(&terrain->decals, sizeof(decal));
    for (growable_array& scratch : terrain->decal_scratch)
        init_growable_array(&scratch, sizeof(int));
    for (growable_array& cell : terrain->decal_grid)
        init_growable_array(&cell, sizeof(int));
    point2 p;
    double heading;
    // The decal's s axis, (cos, -sin) of its angle, runs across the track.
    centre_at(line, sample_start_line_arc, &p, &heading);
    add_decal(terrain, p, -heading, 2.0f, 12.5f, "@tracks/riverside/startline.png");
    for (double arc : {1160.0, 1178.0}) {
        centre_at(line, arc, &p, &heading);
        add_decal(terrain, p, heading + 0.6, 9.0f, 1.4f, "@tracks/riverside/puddle.png");
    }
}

} // namespace

// The face climbs four sevenths of the way from the ground to the top by the crest, about four
// feet for every five in, then the lip stands up the rest.
double sample_bank_height(double edge, double ground)
{
    if (edge >= sample_bank_foot)
        return ground;
    double lip_start = sample_bank_crest + bank_lip_width / 2;
    double lip_end = sample_bank_crest - bank_lip_width / 2;
    double in = (sample_bank_foot - fmax(edge, lip_start)) / (sample_bank_foot - sample_bank_crest);
    double face = ground + in * bank_face_share * (sample_bank_top - ground);
    if (edge >= lip_start)
        return face;
    if (edge > lip_end)
        return face + (lip_start - edge) / bank_lip_width * (sample_bank_top - face);
    double behind = lip_end - edge;
    return sample_bank_top + bank_ridge_rise * fmin(behind, bank_ridge_width) / bank_ridge_width +
        bank_top_climb * behind;
}

double sample_edge_distance(double x, double z, double world_size)
{
    return rounded_edge_distance(x, z, world_size, sample_bank_corner);
}

double sample_edge_line_length(double world_size, double distance)
{
    return 4 * (world_size - 2 * sample_bank_corner) + 2 * M_PI * (sample_bank_corner - distance);
}

// Each side of the line is a straight run and a quarter circle round the next corner, the side
// before it turned a quarter about the middle of the terrain.
void sample_edge_line_point(
    double world_size, double distance, double arc, float* x, float* z, float* heading)
{
    double corner = sample_bank_corner, radius = corner - distance, middle = world_size / 2;
    double straight = world_size - 2 * corner, quarter = straight + M_PI / 2 * radius;
    arc = fmod(arc, 4 * quarter);
    if (arc < 0)
        arc += 4 * quarter;
    int side = (int)(arc / quarter) % 4;
    double u = arc - side * quarter;
    double dx, dz, tx, tz; // from the middle of the terrain, and the direction of travel
    if (u < straight) {
        dx = corner + u - middle;
        dz = distance - middle;
        tx = 1;
        tz = 0;
    } else {
        double angle = (u - straight) / radius;
        dx = middle - corner + radius * sin(angle);
        dz = corner - middle - radius * cos(angle);
        tx = cos(angle);
        tz = sin(angle);
    }
    for (int k = 0; k < side; k++) {
        double d = dx, t = tx;
        dx = -dz;
        dz = d;
        tx = -tz;
        tz = t;
    }
    *x = (float)(middle + dx);
    *z = (float)(middle + dz);
    *heading = (float)atan2(tz, tx);
}

double sample_track_length() { return make_centreline().length; }

bool sample_jump_gap(double arc)
{
    double length = sample_track_length();
    for (const feature& f : features) {
        double u = fmod(arc - f.start + length, length);
        if ((f.kind == tabletop && u > 24.0 && u < 60.0) ||
            (f.kind == double_jump && u > 20.0 && u < 48.0))
            return true;
    }
    return false;
}

void sample_track_centre(double arc, float* x, float* z, float* heading)
{
    centreline line = make_centreline();
    point2 p;
    double h;
    centre_at(line, arc, &p, &h);
    *x = (float)p.x;
    *z = (float)p.z;
    *heading = (float)h;
}

void make_sample_ground(terrain_data* terrain)
{
    int n = 1 << sample_track_levels;
    terrain->levels = sample_track_levels;
    terrain->dim = 2 * n + 1;
    terrain->sample_spacing = sample_track_spacing;
    terrain->tile_size = 2.0f * sample_track_spacing;
    terrain->world_size = 2.0f * n * sample_track_spacing;
    terrain->heights_generation = 1;
    int dim = terrain->dim;
    size_t samples = (size_t)dim * dim;
    terrain->heights = (float*)xmalloc(samples * sizeof(float));
    terrain->shading = (unsigned char*)xmalloc(3 * samples);
    terrain->shadows = (unsigned char*)xmalloc(samples);
    terrain->tile_map = (unsigned char*)xmalloc((size_t)n * n);

    centreline line = make_centreline();
    segment_grid grid = make_segment_grid(line, terrain->world_size);
    std::vector<track_place> places(samples);
    terrain->min_height = (float)highest_ground;
    terrain->max_height = (float)lowest_ground;
    for (int j = 0; j < dim; j++) {
        for (int i = 0; i < dim; i++) {
            point2 p = {i * (double)sample_track_spacing, j * (double)sample_track_spacing};
            size_t k = i + (size_t)dim * j;
            places[k] = find_track_place(line, grid, p);
            float h = (float)ground_height(places[k], p, line, terrain->world_size);
            terrain->heights[k] = h;
            terrain->min_height = fminf(terrain->min_height, h);
            terrain->max_height = fmaxf(terrain->max_height, h);
        }
    }
    for (int tz = 0; tz < n; tz++)
        for (int tx = 0; tx < n; tx++)
            terrain->tile_map[tx + (size_t)n * tz] =
                (unsigned char)pick_tile(terrain, places, line.length, tx, tz);
    terrain->tile_type_count = sample_tile_type_count;
    make_shadows(terrain);
    make_shading(terrain);
    make_decals(terrain, line);
}

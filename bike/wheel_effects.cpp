// Wheel particles: splash thrown 45 degrees up to either side of the wheel's path, roost thrown
// off the tyre where it slips, spread about the axle the faster the wheel spins.
#include "bike/wheel_effects.h"

#include "bike/race_clock.h"
#include "bike/rider_state.h"
#include "bike/terrain_contact.h"
#include "bike/wheel_settings.h"
#include "resources/random.h"
#include "terrain/particles.h"
#include "terrain/terrain_data.h"
#include "terrain/tick_length.h"
#include "terrain/vector3.h"

#include <cmath>

namespace {

constexpr float still_roost_angle = 0.049087387f; // pi/64, while the tyre does not spin back
constexpr float half_sqrt2 = 0.70710678f;

// In [0, 1].
float draw_u24() { return float(random_u32() & 0xFFFFFF) / 16777215.0f; }
// In [0, 1).
double draw_u31() { return double(random_u32() & 0x7FFFFFFF) * (1.0 / 2147483648.0); }

void to_float(float out[3], const dReal* v)
{
    for (int i = 0; i < 3; i++)
        out[i] = float(v[i]);
}

// Adds randomize x (U24 - 1/2) to each axis, drawn x, y, z in that order.
void add_noise(float v[3], float randomize)
{
    for (int i = 0; i < 3; i++) {
        float u = draw_u24();
        v[i] += randomize * (u - 0.5f);
    }
}

// floor(c), plus 1 with the probability of c's fraction, at most budget.
int particle_count(float c, int budget)
{
    float whole = std::floor(c);
    // A count of 2.3 gives 3 with a chance of 0.3 and otherwise 2. The draw is made for whole
    // counts too, which keeps the number of draws the same.
    float total = whole + (draw_u31() < double(c - whole) ? 1.0f : 0.0f);
    if (!(total > 0))
        return 0;
    // Compared as floats before the cast, so a count too large for an int becomes the budget
    // instead of overflowing.
    return total < float(budget) ? int(total) : budget;
}

struct wheel_motion {
    float centre[3];
    float axle[3]; // the wheel body's x axis in the world
    float velocity[3];
    float spin[3];
};

void throw_splash(
    const wheel_contact* wheel, const wheel_motion& m, const roost_type* roost, int count)
{
    const float* n = wheel->normal;
    float along = dot3(m.velocity, n);
    float t[3], u[3] = {0, 0, 0}, w[3];
    for (int i = 0; i < 3; i++)
        t[i] = m.velocity[i] - n[i] * along;
    float length = std::sqrt(dot3(t, t));
    // Without motion along the ground both directions have no length, whatever u is.
    if (length > 0)
        for (int i = 0; i < 3; i++)
            u[i] = t[i] / length;
    cross3(n, u, w);
    // n and w are at right angles with unit length, so n + w has length sqrt(2); this factor
    // brings each side's throw back to the wheel's speed along the ground.
    float f = length * half_sqrt2;
    float sides[2][3];
    for (int i = 0; i < 3; i++) {
        sides[0][i] = (n[i] + w[i]) * f;
        sides[1][i] = (n[i] - w[i]) * f;
    }
    for (int j = 0; j < count; j++) {
        // Particles alternate between the sides, and the tick's lowest bit picks the side that
        // starts, so even a count of 1 serves both sides over two ticks.
        const float* d = sides[(j ^ race_tick) & 1];
        // Starts are staggered over the tick: with a count of 4 they lead by 0, 1/4, 1/2 and 3/4
        // of it. The lead follows the direction before noise and scaling.
        double lead = tick_length * j / count;
        float position[3], velocity[3];
        for (int i = 0; i < 3; i++) {
            position[i] = float(wheel->contact_point[i] + d[i] * lead);
            velocity[i] = d[i];
        }
        add_noise(velocity, roost->randomize);
        float scale = float(draw_u31() * roost->vscale);
        for (float& v : velocity)
            v *= scale;
        spawn_particle(position, velocity, roost);
    }
}

void throw_roost(const wheel_contact* wheel, const wheel_motion& m, const roost_type* roost,
    int count, float max_angle)
{
    const float* s = wheel->contact_velocity;
    // Squares are compared to spare the root. Too little slip throws nothing and makes no draws
    // beyond the one in particle_count.
    if (roost->slip_threshold * roost->slip_threshold > dot3(s, s))
        return;
    float spread = still_roost_angle;
    // The tyre at the ground moves against the wheel's travel, so the wheel is spinning faster
    // than it rolls and the spread grows with its spin.
    if (dot3(m.velocity, s) < 0) {
        float slow2 = roost->slow_speed * roost->slow_speed;
        // Interpolates on squared spin: with slow 10, fast 30 and a spin of 20, e is (400 - 100) /
        // (900 - 100) = 0.375.
        float e = (dot3(m.spin, m.spin) - slow2) / (roost->fast_speed * roost->fast_speed - slow2);
        e = e > 0 ? (e < 1 ? e : 1) : 0; // NaN to 0
        spread = roost->slow_angle + e * (roost->fast_angle - roost->slow_angle);
        // Written negated so that a NaN spread also becomes max_angle.
        if (!(spread < max_angle))
            spread = max_angle;
    }
    float d[3], d_x_a[3];
    for (int i = 0; i < 3; i++)
        d[i] = wheel->contact_point[i] - m.centre[i];
    cross3(d, m.axle, d_x_a);
    float a_d = dot3(m.axle, d);
    for (int j = 0; j < count; j++) {
        // The contact point turned about the axle, back along the tyre's way.
        double theta = spread * (double(random_u32() & 0xFFFFFF) * (1.0 / 16777215));
        double c = std::cos(theta), sn = std::sin(theta);
        dReal p[3];
        // Rodrigues' rotation of d about the axle. Using d x axle in place of axle x d makes the
        // turn negative, and theta 0 gives the contact point itself.
        for (int i = 0; i < 3; i++)
            p[i] = m.centre[i] + c * d[i] + sn * d_x_a[i] + (1 - c) * a_d * m.axle[i];
        dVector3 tyre;
        // The body's velocity at the turned point holds both travel and spin, so each particle
        // leaves as the tyre moves there.
        dBodyGetPointVel(wheel->body, p[0], p[1], p[2], tyre);
        double lead = tick_length * j / count;
        float position[3], velocity[3];
        for (int i = 0; i < 3; i++) {
            velocity[i] = float(tyre[i]);
            position[i] = float(float(p[i]) + velocity[i] * lead);
        }
        add_noise(velocity, roost->randomize);
        for (float& v : velocity)
            v *= roost->vscale;
        spawn_particle(position, velocity, roost);
    }
}

} // namespace

void sample_wheel_contact(wheel_contact* wheel, int use_stored, int budget, float max_angle)
{
    const terrain_data* terrain = active_terrain;
    if (!terrain || !terrain->heights || !terrain->tile_map)
        return;
    if (!use_stored) {
        if (wheel_terrain_contact(
                terrain, wheel, wheel->contact_point, wheel->normal, &wheel->depth)) {
            const float* p = wheel->contact_point;
            dVector3 v;
            dBodyGetPointVel(wheel->body, p[0], p[1], p[2], v);
            to_float(wheel->contact_velocity, v);
        } else {
            // A miss leaves the outputs as they were, so the depth must be cleared here or an
            // earlier contact would go on throwing.
            wheel->depth = 0;
        }
    }
    if (!(wheel->depth > 0))
        return;
    const roost_type* roosts =
        terrain
            ->roost_types[tile_type_at(terrain, wheel->contact_point[0], wheel->contact_point[2])];
    if (roosts[0].kind == roost_none)
        return;

    wheel_motion m;
    to_float(m.centre, dBodyGetPosition(wheel->body));
    const dReal* r = dBodyGetRotation(wheel->body);
    // ODE keeps rotations as rows of four, so 0, 4 and 8 are the first column, the body's x axis
    // in the world.
    m.axle[0] = float(r[0]);
    m.axle[1] = float(r[4]);
    m.axle[2] = float(r[8]);
    to_float(m.velocity, dBodyGetLinearVel(wheel->body));
    to_float(m.spin, dBodyGetAngularVel(wheel->body));

    for (int k = 0; k < roost_slots && roosts[k].kind != roost_none; k++) {
        const roost_type* roost = &roosts[k];
        // The budget caps each roost type by itself and is not shared between slots. The draw
        // comes before the slip test, so it is used up even when nothing is thrown.
        int count = particle_count(roost->count, budget);
        if (roost->kind == roost_splash)
            throw_splash(wheel, m, roost, count);
        else if (roost->kind == roost_dirt)
            throw_roost(wheel, m, roost, count, max_angle);
    }
}

void emit_wheel_effects(rider_state* rider, int use_stored)
{
    // Hundredths become whole particles plus a chance: 250 gives 2, and 3 in half of the ticks.
    // The draw is made even when the remainder is 0, and both wheels share the result.
    int budget = roost_frequency / 100;
    if (int(random_u32() % 100) < roost_frequency % 100)
        budget++;
    if (budget <= 0)
        return;
    sample_wheel_contact(&rider->front_contact, use_stored, budget, front_roost_angle);
    sample_wheel_contact(&rider->rear_contact, use_stored, budget, rear_roost_angle);
}

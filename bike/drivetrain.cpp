// Engine, clutch, drivetrain and brakes. Signs follow ODE's hinge angle and rate of the rear
// axle (swingarm first, wheel second, axis x): a positive rate rolls the bike forward.
#include "bike/drivetrain.h"

#include "bike/engine.h"
#include "bike/race_clock.h"
#include "bike/rider_state.h"
#include "bike/step_math.h"
#include "resources/angles.h"
#include "terrain/tick_length.h"

#include <cmath>

namespace {

// Advances the engine and rear wheel as two rotations joined by a damped spring, the clutch
// deciding how much torque passes. Shifting runs first so that the new gear's ratio already holds
// for this tick's torque, and the brakes are set last as limits on the axle motors. The crank
// angle and engine speed persist in rider_state, so each tick continues from the wind-up the last
// one left.
constexpr int shift_period_mask = 31; // automatic shifting looks every 32 ticks
constexpr float loaded_swingarm_angle = -0.01f;
constexpr float wheelspin_squared = 4;   // (ft/s)^2 of tyre slide that stops shifting and antilock
constexpr float auto_clutch_band = 2000; // rpm from first bite to full engagement
constexpr float damping_torque_limit = 500;
constexpr float drivetrain_torque_limit = 1000000;

bool touches(const wheel_contact& wheel) { return wheel.depth > 0; }

bool slides(const wheel_contact& wheel)
{
    const float* v = wheel.contact_velocity;
    return touches(wheel) && v[0] * v[0] + v[1] * v[1] + v[2] * v[2] > wheelspin_squared;
}

void shift_automatically(rider_state* rider)
{
    if (!(rider->options & option_automatic_shifting))
        return;
    if (!(dJointGetHingeAngle(rider->swingarm_hinge) < loaded_swingarm_angle))
        return;
    // Only ticks 0, 32, 64 and so on pass, and each changes the gear by one at most.
    if (race_tick & shift_period_mask)
        return;
    if (slides(rider->rear_contact))
        return;
    // The rpm is taken from the axle, not from engine_speed, so a slipping clutch cannot cause a
    // shift.
    double wheel_rpm =
        dJointGetHingeAngleRate(rider->rear_axle) * drive_ratio(rider) * 9.5492965855137211;
    int gear = rider->gear;
    if (wheel_rpm < rider->bike.shift_down_rpm)
        gear--;
    else if (wheel_rpm > rider->bike.shift_up_rpm)
        gear++;
    rider->gear = usable_gear(rider, gear);
}

void drive_rear_wheel(rider_state* rider)
{
    const bike_info& b = rider->bike;
    float ratio = drive_ratio(rider);
    float engine_torque = get_engine_torque(rider);
    float axle_angle = float(dJointGetHingeAngle(rider->rear_axle));
    // The difference takes the short way round: crank 3.0 and axle -3.0 give 6.0, which becomes
    // about -0.28.
    float wind_up = rider->crank_angle - axle_angle;
    if (wind_up > pi)
        wind_up -= two_pi;
    else if (wind_up < -pi)
        wind_up += two_pi;

    // The automatic clutch lets the engine idle below its rpm and bites fully 2000 rpm above.
    float rpm = get_engine_rpm(rider);
    float auto_rpm = rider->auto_clutch_rpms;
    float auto_clutch = rider->clutch;
    // With auto_rpm 1500, an engine at 2500 rpm gets 0.5, or less if the lever allows less.
    if (!(rpm > auto_rpm + auto_clutch_band))
        auto_clutch = std::fmin(clamp((rpm - auto_rpm) / auto_clutch_band, 0, 1), rider->clutch);

    float axle_rate = float(dJointGetHingeAngleRate(rider->rear_axle));
    // Only the damping part is held to 500 here; the spring part is added outside that limit.
    float torque = clamp((rider->engine_speed - axle_rate * ratio) * b.drivetrain_damping,
                       -damping_torque_limit, damping_torque_limit) +
        wind_up * b.drivetrain_stiffness;
    // Engine braking passes only the lever clutch.
    float engaged = torque >= 0 ? auto_clutch : rider->clutch;
    torque = clamp(torque, -drivetrain_torque_limit, drivetrain_torque_limit);

    // Full engagement allows an eighth of a turn of wind-up. At zero the crank is pulled onto the
    // axle angle, so no wind-up is stored while the clutch is open.
    float slip_limit = engaged * pi / 4;
    if (wind_up > slip_limit)
        rider->crank_angle = axle_angle + slip_limit;
    else if (wind_up < -slip_limit)
        rider->crank_angle = axle_angle - slip_limit;

    // Engagement is squared: half engaged passes a quarter of the torque.
    float transmitted = engaged * engaged * torque;
    dBodyAddRelTorque(rider->rear_wheel, -transmitted, 0, 0);
    dBodyAddRelTorque(rider->frame, transmitted, 0, 0);

    float h = float(tick_length);
    // The ratio must not be zero. Dividing by it brings the torque to the engine side, and the
    // crank then advances with the updated speed, scaled back to the axle side.
    rider->engine_speed += h * (engine_torque - transmitted / ratio) / rider->engine_inertia;
    rider->crank_angle = wrap_angle(rider->crank_angle + h * rider->engine_speed / ratio);
}

void set_brakes(rider_state* rider)
{
    const wheel_contact& front = rider->front_contact;
    const wheel_contact& rear = rider->rear_contact;
    float front_torque = rider->brake_torque * rider->front_brake;
    if ((rider->options & option_front_antilock) && slides(front))
        front_torque = 0;
    if ((rider->options & option_stop_front_wheelies) && touches(front) && !touches(rear))
        front_torque = 0;
    // A hinge motor with target speed 0 acts as a brake: it uses at most FMax to stop the axle,
    // and an FMax of 0 releases it.
    dJointSetHingeParam(rider->front_axle, dParamVel, 0);
    dJointSetHingeParam(rider->front_axle, dParamFMax, front_torque);

    float rear_torque = rider->rear_brake_torque * rider->rear_brake;
    if ((rider->options & option_rear_antilock) && slides(rear))
        rear_torque = 0;
    dJointSetHingeParam(rider->rear_axle, dParamVel, 0);
    dJointSetHingeParam(rider->rear_axle, dParamFMax, rear_torque);
}

} // namespace

int usable_gear(const rider_state* rider, int gear)
{
    if (gear < 0)
        gear = 0;
    if (gear > highest_gear)
        gear = highest_gear;
    // An upshift into a gear without a ratio falls back to the one below. Gear 0 is returned
    // whatever its ratio.
    while (gear > 0 && rider->bike.gear_ratios[gear] <= 0)
        gear--;
    return gear;
}

float drive_ratio(const rider_state* rider)
{
    // The gear indexes the table unchecked, so it must already be within usable_gear's range.
    return rider->bike.gear_ratios[rider->gear] * rider->bike.primary_ratio * rider->final_drive;
}

void step_drivetrain(rider_state* rider)
{
    shift_automatically(rider);
    drive_rear_wheel(rider);
    set_brakes(rider);
}

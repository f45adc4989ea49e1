// The synthesis: four oscillators replay the table cells around the current speed and load,
// a 24-bit accumulator counts engine cycles at the firing frequency, and every cycle start
// picks speed, cells, weights and recorded cycles anew.
#include "bike/engine_synthesis.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "bike/engine.h"
#include "bike/engine_sound.h"
#include "bike/rider_accessors.h"
#include "bike/sound_listener.h"
#include "platform/sound.h"

// Extends a rider's engine signal up to a fixed lead over the voice's play position and then
// places the voice relative to the camera. Each sample is the sum of the pipe taps, read from the
// ring of earlier output, and four weighted oscillators. When the cycle accumulator overflows,
// start_cycle chooses new cells, weights, phases and steps, so pitch and load change only at cycle
// boundaries. The finished stretch of the ring is converted to 8 bits in a shared scratch buffer
// and written to the voice at the same offset.
constexpr int sound_lead = engine_sound_rate / 10; // samples written ahead of the play position
constexpr int max_samples_per_call = engine_sound_rate / 5;
constexpr int cycle_one = 1 << 24;
// At this limit the step is about 3.8 million, well under cycle_one, so one subtraction per
// overflow is enough and the accumulator stays inside an int.
constexpr float max_cycle_frequency = 10000.0f; // keeps the cycle step within its integer
constexpr int ring_mask = engine_ring_samples - 1;

// Shared by all riders, which works because each call fills it and hands it to sound_write before
// returning; count must not exceed its size.
static uint8_t scratch[max_samples_per_call];

static int cycle_step_of(float frequency)
{
    return int(std::lround(frequency * (1.0f / engine_sound_rate) * float(cycle_one)));
}

// The first index whose value is above x (count when none), as a clamped pair around x.
static void bracket(
    float x, int count, const sound_table_cell* cells, int stride, bool rows, int* low, int* high)
{
    // Values must ascend. For rows at 1000, 2000 and 3000, x = 2500 gives the pair 1 and 2, x =
    // 500 gives 0 and 0, and x = 3500 gives 2 and 2.
    int i = 0;
    while (i < count && (rows ? cells[i * stride].row_value : cells[i * stride].column_value) <= x)
        ++i;
    *low = std::clamp(i - 1, 0, count - 1);
    *high = std::clamp(i, 0, count - 1);
}

static float fraction_between(float x, float low, float high)
{
    // Equal bounds divide by zero; the infinite or undefined result becomes 0. The same function
    // maps torque to load: torque 0 in a range of -2.5 to 2.5 is load 0.5.
    float t = (x - low) / (high - low);
    return std::isfinite(t) ? std::clamp(t, 0.0f, 1.0f) : 0.0f;
}

static void start_cycle(
    engine_sound* sound, float rpm_now, float load, int k, int count, int* cycle_step)
{
    engine_profile* profile = &sound->profile;
    const sound_table* table = profile->table;
    // Unsigned, so a wrapped cycle count still gives a valid index in the modulo operations below.
    unsigned cycle = unsigned(sound->cycle_count);
    // Speed is interpolated to the sample where the cycle starts: from 3000 to 3600 rpm, at k =
    // 200 of 600, it is 3200. The bias is added before the scale is applied.
    float rpm = (sound->previous_rpm + (rpm_now - sound->previous_rpm) * float(k) / float(count) +
                    profile->bias[cycle % unsigned(profile->bias_count)]) *
        profile->scale[cycle % unsigned(profile->scale_count)];
    rpm = std::max(rpm, profile->minimum_rpm);
    if (!std::isfinite(rpm))
        rpm = profile->minimum_rpm;

    int r0, r1, c0, c1;
    // Cells are stored row by row: stepping by the column count walks the row speeds, and stepping
    // by 1 walks the first row's loads.
    bracket(rpm, table->rows, table->cells, table->columns, true, &r0, &r1);
    bracket(load, table->columns, table->cells, 1, false, &c0, &c1);

    // Subtracting, not zeroing, carries the overshoot into the next cycle, so rounding to whole
    // samples doesn't shift the average firing rate.
    sound->cycle_accumulator -= cycle_one;
    sound->cycle_count = int(cycle + 1);
    unsigned next_cycle = cycle + 1;
    float frequency =
        std::clamp(rpm * profile->firings_per_revolution / 60.0f, 5.0f, max_cycle_frequency);
    sound->cycle_frequency = frequency;
    *cycle_step = cycle_step_of(frequency);

    const sound_table_cell* cells = table->cells;
    int columns = table->columns;
    float u = r0 == r1
        ? 1.0f
        : fraction_between(rpm, cells[r0 * columns].row_value, cells[r1 * columns].row_value);
    float t =
        c0 == c1 ? 1.0f : fraction_between(load, cells[c0].column_value, cells[c1].column_value);
    // The order of cells must match the order of weights. With u = 0.25 and t = 0.5 the weights
    // are 0.375, 0.125, 0.375 and 0.125, and they add up to 1.
    const sound_table_cell* chosen[engine_oscillators] = {&cells[r0 * columns + c0],
        &cells[r1 * columns + c0], &cells[r0 * columns + c1], &cells[r1 * columns + c1]};
    float weights[engine_oscillators] = {(1 - u) * (1 - t), u * (1 - t), (1 - u) * t, u * t};
    for (int n = 0; n < engine_oscillators; ++n) {
        const sound_table_cell* cell = chosen[n];
        engine_oscillator* oscillator = &sound->oscillators[n];
        unsigned index = next_cycle;
        // A remap table replaces the plain running order of recorded cycles with its own repeating
        // sequence.
        if (cell->remap)
            index = unsigned(cell->remap[next_cycle % unsigned(cell->remap_count)]);
        float cycle_length = float(cell->sample_length) * (1.0f / float(cell->cycle_count));
        oscillator->samples = cell->samples;
        oscillator->sample_length = cell->sample_length;
        oscillator->weight = weights[n];
        // The cycle's first sample is truncated to a whole index before the shift. With 1000
        // samples in 8 cycles, index 11 picks cycle 3, which starts at sample 375.
        oscillator->phase =
            uint32_t(std::trunc(float(index % unsigned(cell->cycle_count)) * cycle_length)) << 10;
        // One recorded cycle is stretched to last one engine cycle. At 10 Hz a cycle takes 4410
        // output samples, so a recorded cycle of that length steps by exactly 1024, one sample; at
        // 20 Hz it steps by 2048.
        oscillator->step =
            uint32_t(int64_t(frequency * (1.0f / engine_sound_rate) * cycle_length * 1024.0f));
    }
}

static float oscillator_sample(engine_oscillator* oscillator)
{
    // The last recorded cycle may round past the data's end.
    uint32_t index = std::min(oscillator->phase >> 10, uint32_t(oscillator->sample_length - 1));
    float value = oscillator->weight * oscillator->samples[index];
    oscillator->phase += oscillator->step;
    return value;
}

static void synthesize_samples(engine_sound* sound, float rpm_now, float torque, int count)
{
    engine_profile* profile = &sound->profile;
    float load = fraction_between(torque, profile->low_torque, profile->high_torque);
    // Derived again from the stored frequency, so a cycle begun in an earlier call carries on at
    // its own rate.
    int cycle_step = cycle_step_of(sound->cycle_frequency);
    int w = sound->write_position;
    for (int k = 0; k < count; ++k) {
        float s = 0.0f;
        // The taps read the ring before this sample is stored, and the ring holds echoes as well,
        // so each echo is fed back. At w = 100 an offset of 32382 reads index 32482, which is 386
        // samples back across the wrap.
        for (int band = 0; band < pipe_bands; ++band)
            s += profile->tap_gains[band] *
                sound->ring[unsigned(profile->tap_offsets[band] + w) & ring_mask];
        for (engine_oscillator& oscillator : sound->oscillators)
            s += oscillator_sample(&oscillator);
        // The limit keeps the feedback from growing without bound when a profile sets a large
        // gain.
        sound->ring[w] = std::clamp(s, -16.0f, 16.0f);
        sound->cycle_accumulator += cycle_step;
        // The check follows the store, so a new cycle is first heard in the next sample.
        if (sound->cycle_accumulator > cycle_one - 1)
            start_cycle(sound, rpm_now, load, k, count, &cycle_step);
        w = (w + 1) & ring_mask;
        sound->write_position = w;
    }
    // Updated only after the loop, because start_cycle interpolates from the old value throughout.
    sound->previous_rpm = rpm_now;

    int start = (w - count) & ring_mask;
    for (int k = 0; k < count; ++k) {
        // Maps -1..1 to 0..254 around 127; louder samples are clipped to the byte range.
        float value = std::round(sound->ring[(start + k) & ring_mask] * 127.0f + 127.0f);
        scratch[k] = uint8_t(std::clamp(std::isfinite(value) ? value : 127.0f, 0.0f, 255.0f));
    }
    sound_write(sound->voice, count, scratch, start);
}

// Doppler shift, distance falloff and pan, with the camera as the listener.
static void place_sound(
    engine_sound* sound, const double* position, const double* velocity, float volume)
{
    double d[3], e[3] = {0, 0, 0};
    for (int i = 0; i < 3; ++i)
        d[i] = camera_position[i] - position[i];
    double distance_squared = d[0] * d[0] + d[1] * d[1] + d[2] * d[2];
    double distance = std::sqrt(distance_squared);
    double factor = 1.0;
    // Closer than 1/32 ft the direction is meaningless, so e stays zero, which leaves the pitch
    // unchanged and the pan centred.
    if (distance_squared >= 1.0 / 1024) {
        for (int i = 0; i < 3; ++i)
            e[i] = d[i] / distance;
        double listener =
            (camera_velocity[0] * e[0] + camera_velocity[1] * e[1] + camera_velocity[2] * e[2]);
        // e points from the sound to the camera, so a positive source speed means approaching. At
        // 114.063 ft/s towards a still camera the denominator is 0.9 and the rate rises to about
        // 49000.
        double source = (velocity[0] * e[0] + velocity[1] * e[1] + velocity[2] * e[2]);
        double numerator = 1 - listener / speed_of_sound;
        double denominator = 1 - source / speed_of_sound;
        factor = numerator <= 8 * denominator ? numerator / denominator : 0.125;
    }
    double rate = factor * engine_sound_rate;
    // A factor that is not a number (both speeds at the speed of sound) gets the lowest rate.
    rate = rate >= 100 ? std::min(rate, 1000000.0) : 100;
    sound_set_rate(sound->voice, int(rate));

    // Full level up to 1 ft, half at 49 ft, a third at 97 ft.
    double attenuation = std::max(1 + (distance - 1) / 48, 1.0);
    double level = volume / attenuation * 32767;
    level = level > 0 ? std::min(level, 32767.0) : 0;
    sound_set_volume(sound->voice, int(level));

    // The camera's first column is the listener's left-right axis.
    double pan =
        -(e[0] * camera_rotation[0] + e[1] * camera_rotation[3] + e[2] * camera_rotation[6]) *
        32767;
    sound_set_pan(sound->voice, int(std::clamp(std::isfinite(pan) ? pan : 0.0, -32768.0, 32767.0)));
}

void synthesize_engine_sound(rider_state* rider, engine_sound* sound, int, float volume)
{
    float rpm_now = get_engine_rpm(rider);
    float torque = get_engine_torque(rider);
    // The mask makes the distance wrap with the ring: play position 32000 and write position 3000
    // give 33410, masked to 642 samples. A gap beyond max_samples_per_call is closed over later
    // calls.
    int count = (sound_get_position(sound->voice) + sound_lead - sound->write_position) & ring_mask;
    if (count != 0)
        synthesize_samples(sound, rpm_now, torque, std::min(count, max_samples_per_call));
    dBodyID frame = rider_frame_body(rider);
    place_sound(sound, dBodyGetPosition(frame), dBodyGetLinearVel(frame), volume * sound->volume_factor);
}

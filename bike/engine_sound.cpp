// Engine sound set-up: the class templates, the ".braap" profile search and its lines, and the
// pipe echo taps.
#include "bike/engine_sound.h"

#include <algorithm>
#include <cctype>
#include <cfloat>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>

#include "bike/rider_accessors.h"
#include "platform/sound.h"
#include "resources/data_name.h"
#include "resources/stream.h"

// Prepares one engine_sound for a rider before any synthesis runs. Loading starts a silent looping
// voice, resets the ring and cycle state, copies a class template into the profile, then lets the
// lines of a ".braap" stream overwrite single settings. Defaults are put back where a line left a
// list empty, because the synthesis takes cycle numbers modulo those counts. The oscillators are
// set last, since a profile line may have switched the sound table they point into. The templates
// are shared static state, built on the first load and only copied afterwards.
engine_sound engine_sounds[rider_slot_count];

constexpr int braap_line_size = 1025; // at most 1024 characters a line

static engine_profile four_stroke_template;
static engine_profile two_stroke_template;
static engine_profile fifty_template;
static bool templates_built;

static void make_template(engine_profile* profile, const sound_table* table, float firings,
    float low_torque, float high_torque, float length, float spread, float gain)
{
    *profile = {};
    // Only the pointer is kept, so the table has to outlive every profile copied from this
    // template.
    profile->table = table;
    profile->firings_per_revolution = firings;
    profile->low_torque = low_torque;
    profile->high_torque = high_torque;
    profile->minimum_rpm = 1000;
    profile->bias[0] = 0.0f;
    profile->scale[0] = 1.0f;
    profile->bias_count = 1;
    profile->scale_count = 1;
    // All 16 bands are set here, so a class without a profile stream still gets its pipe echo.
    set_pipe_filter(profile, length, spread, gain, 0, 15);
}

static void build_templates()
{
    // The default tables come first because the templates point at them and load_engine_sound
    // reads their first cell.
    build_default_sound_tables();
    make_template(&four_stroke_template, &default_four_stroke_table, 0.5f, -2.5f, 2.5f, 5.0f,
        0.91820717f, -0.85f);
    make_template(
        &two_stroke_template, &default_two_stroke_table, 1.0f, -3.5f, 3.5f, 1.75f, 0.3f, -0.75f);
    make_template(
        &fifty_template, &default_two_stroke_table, 1.0f, -3.5f, 1.5f, 1.75f, 0.3f, -0.75f);
    templates_built = true;
}

// Turns a pipe length into one delayed tap per band, spacing the delays from the full length down
// to length minus spread. Bands outside first..last keep their taps, so several "pipe" lines can
// each shape their own range.
void set_pipe_filter(
    engine_profile* profile, float length, float spread, float gain, int first, int last)
{
    // last is clamped against the already clamped first, so the range holds at least one band and
    // the division by n below is never by zero.
    first = std::clamp(first, 0, pipe_bands - 1);
    last = std::clamp(last, first, pipe_bands - 1);
    // The spread can't exceed the length, so the shortest echo path ends at zero instead of going
    // negative.
    double m = std::min(length, spread);
    int n = last - first + 1;
    int d = last - first;
    // Values from a profile or the console: a delay outside the ring or a gain that is not a
    // number would poison the ring.
    float band_gain = std::isfinite(gain) ? gain / float(n) : 0.0f;
    for (int i = first; i <= last; ++i) {
        // At x = d the bracket comes to m * (d + 1) / n = m. With length 5, spread 0.918 and 16
        // bands, the first tap is 2 * 5 * 44100 / 1140.63 = 386 samples and the last, for 4.082
        // ft, is 315.
        double x = i - first;
        double delay = d == 0 ? 2.0 * length * engine_sound_rate / speed_of_sound
                              : 2.0 * engine_sound_rate *
                (length - m * (x + x * x / (double(d) * d)) / n) / speed_of_sound;
        if (!std::isfinite(delay))
            delay = 0;
        int samples = int(std::clamp(std::trunc(delay), 0.0, double(engine_ring_samples - 1)));
        // Stored as the ring size minus the delay, so adding the write position never goes
        // negative: 386 samples become 32382.
        profile->tap_offsets[i] = engine_ring_samples - samples;
        profile->tap_gains[i] = band_gain;
    }
}

stream* open_default_braap(rider_state* rider)
{
    static const char* const defaults[][2] = {
        {"50", "@default50.braap"},
        {"125", "@default125.braap"},
        {"250f", "@default250f.braap"},
        {"250", "@default250.braap"},
        {"450f", "@default450f.braap"},
    };
    // The class must match an entry exactly; a null or unlisted class yields null, and
    // load_engine_sound then keeps the template as it is.
    const char* engine_class = rider_bike_class(rider);
    if (!engine_class)
        return nullptr;
    for (const auto& entry : defaults) {
        if (std::strcmp(engine_class, entry[0]) == 0)
            return stream_open(entry[1], "rb");
    }
    return nullptr;
}

// The profile named after the bike graphics: "bikes/yz-red-2.png" tries bikes/yz-red-2.braap,
// bikes/yz-red.braap, bikes/yz.braap, then the class default. The graphics name may come from a
// demo or a race server, so it is looked up in the search folders only, never as a path.
static stream* open_profile(rider_state* rider, const char* name)
{
    if (!is_plain_data_name(name))
        return open_default_braap(rider);
    // The "@" prefix is added once only; a name that already has it is used unchanged.
    std::string text = name[0] == '@' ? name : std::string("@") + name;
    size_t slash = text.rfind('/');
    size_t base = slash == std::string::npos ? 0 : slash + 1;
    // A dot before the last slash belongs to a folder, so a file name without an extension goes
    // straight to the class default.
    size_t dot = text.rfind('.');
    if (dot == std::string::npos || dot < base)
        return open_default_braap(rider);
    text.replace(dot, std::string::npos, ".braap");
    for (;;) {
        if (stream* s = stream_open(text.c_str(), "rb"))
            return s;
        // Each round cuts the name at its last dash and puts the extension back, so the text
        // shrinks until no dash is left in the file name and the loop ends. Dashes in folder names
        // don't count.
        size_t dash = text.rfind('-');
        if (dash == std::string::npos || dash < base)
            return open_default_braap(rider);
        text.replace(dash, std::string::npos, ".braap");
    }
}

// Fills values with the numbers that follow (finite as floats), at most max; returns how many.
static int read_numbers(const char* text, float* values, int max)
{
    int count = 0;
    while (count < max) {
        char* end;
        double value = std::strtod(text, &end);
        // The negated comparison also stops at a value that is not a number, for which a plain
        // "greater than" test would be false.
        if (end == text || !(std::fabs(value) <= FLT_MAX))
            break;
        values[count++] = float(value);
        text = end;
    }
    return count;
}

static int read_int(const char* text, const char** end, int* value)
{
    char* stop;
    long number = std::strtol(text, &stop, 10);
    // Without digits neither output is written, so the caller's cursor and default band stay as
    // they were.
    if (stop == text)
        return 0;
    *value = int(std::clamp<long>(number, INT_MIN, INT_MAX));
    *end = stop;
    return 1;
}

// "pipe %f %f %f %d %d": as many as are given, the rest defaulted; false with none.
static bool read_pipe_line(const char* text, engine_profile* profile)
{
    float numbers[3] = {5.0f, 0.91820717f, -0.85f};
    int bands[2] = {0, 15};
    int count = 0;
    while (count < 3) {
        char* end;
        double value = std::strtod(text, &end);
        if (end == text || !(std::fabs(value) <= FLT_MAX))
            break;
        numbers[count++] = float(value);
        text = end;
    }
    // Bands are looked for only after all three floats. "pipe 4 1" gives length 4, spread 1, the
    // default gain -0.85 and bands 0 to 15.
    if (count == 3) {
        for (int& band : bands) {
            if (!read_int(text, &text, &band))
                break;
        }
    }
    if (count == 0)
        return false;
    set_pipe_filter(profile, numbers[0], numbers[1], numbers[2], bands[0], bands[1]);
    return true;
}

// A keyword at the line's start, then "%f".
static bool read_setting(const char* line, const char* keyword, float* value)
{
    // No separator is required, so "minrpm1200" reads like "minrpm 1200", but the keyword must
    // stand at the very start of the line.
    size_t length = std::strlen(keyword);
    if (std::strncmp(line, keyword, length) != 0)
        return false;
    float number;
    if (read_numbers(line + length, &number, 1) != 1)
        return false;
    *value = number;
    return true;
}

// A keyword after any indentation, followed by white space or the line's end; the rest of the line.
static const char* keyword_rest(const char* line, const char* keyword)
{
    while (*line == ' ' || *line == '\t')
        ++line;
    size_t length = std::strlen(keyword);
    if (std::strncmp(line, keyword, length) != 0)
        return nullptr;
    // The check on the next character keeps "biased 3" from being taken as "bias".
    char next = line[length];
    if (next != 0 && !std::isspace(static_cast<unsigned char>(next)))
        return nullptr;
    return line + length;
}

static void read_profile_line(char* line, engine_profile* profile)
{
    // The comment is cut off in place before any keyword is looked at, so the line buffer has to
    // be writable.
    if (char* comment = std::strchr(line, '#'))
        *comment = 0;
    if (std::strncmp(line, "pipe", 4) == 0 && read_pipe_line(line + 4, profile))
        return;
    if (read_setting(line, "minrpm", &profile->minimum_rpm) ||
        read_setting(line, "lowtorque", &profile->low_torque) ||
        read_setting(line, "hightorque", &profile->high_torque))
        return;
    if (const char* rest = keyword_rest(line, "bias")) {
        // The list is replaced, not extended, and numbers past the hundredth are dropped. A bare
        // "bias" leaves a count of 0, which load_engine_sound turns back into one neutral value.
        profile->bias_count = read_numbers(rest, profile->bias, max_profile_values);
    } else if (const char* rest = keyword_rest(line, "scale")) {
        profile->scale_count = read_numbers(rest, profile->scale, max_profile_values);
    } else if (const char* rest = keyword_rest(line, "soundtable")) {
        std::string name = rest;
        // Only the ends are trimmed, so a table name may contain spaces; a blank name or a failed
        // lookup keeps the current table.
        size_t start = name.find_first_not_of(" \t\r\n");
        size_t end = name.find_last_not_of(" \t\r\n");
        if (start == std::string::npos)
            return;
        if (const sound_table* table =
                find_sound_table(name.substr(start, end - start + 1).c_str()))
            profile->table = table;
    }
}

static void reset_synthesis(engine_sound* sound)
{
    std::fill(sound->ring, sound->ring + engine_ring_samples, 0.0f);
    // At 10 Hz the accumulator needs about 4410 samples to fill, so the first real cycle starts
    // roughly 0.1 s into the signal.
    sound->cycle_frequency = 10.0f;
    sound->previous_rpm = 1000.0f;
    sound->write_position = engine_sound_rate / 4;
    sound->cycle_accumulator = 0;
    sound->cycle_count = 0;
}

void load_engine_sound(engine_sound* sound, rider_state* rider, const char* name)
{
    if (!templates_built)
        build_templates();

    sound->voice = nullptr;
    if (game_sound) {
        static uint8_t silence[engine_ring_samples];
        // 128 is the middle of the unsigned 8-bit range, hence silence.
        std::fill(silence, silence + engine_ring_samples, uint8_t(128));
        sound->voice = sound_create(game_sound, engine_ring_samples, silence, 0);
        if (sound->voice) {
            sound_set_loop(sound->voice, 1);
            sound_set_volume(sound->voice, 0);
            sound_play(sound->voice);
        }
    }
    reset_synthesis(sound);
    sound->volume_factor = 1.0f;

    const char* engine_class = rider_bike_class(rider);
    engine_profile* profile = &sound->profile;
    // "50" is tested first; after that a trailing "f", as in "250f", selects the four-stroke
    // template, and a missing or other class falls to the two-stroke one.
    if (engine_class && std::strcmp(engine_class, "50") == 0)
        *profile = fifty_template;
    else if (engine_class && *engine_class && engine_class[std::strlen(engine_class) - 1] == 'f')
        *profile = four_stroke_template;
    else
        *profile = two_stroke_template;

    if (stream* s = open_profile(rider, name ? name : bike_texture_name(rider))) {
        // No echo unless the profile asks for one.
        set_pipe_filter(profile, 1.0f, 1.0f, 0.0f, 0, 15);
        char line[braap_line_size];
        while (stream_gets(s, line, sizeof line))
            read_profile_line(line, profile);
        stream_close(s);
    }
    if (profile->bias_count == 0) {
        profile->bias[0] = 0.0f;
        profile->bias_count = 1;
    }
    if (profile->scale_count == 0) {
        profile->scale[0] = 1.0f;
        profile->scale_count = 1;
    }

    // Weight 0 keeps the oscillators silent until the first start_cycle, while the valid pointer
    // and length let them be sampled already.
    const sound_table_cell* first = &profile->table->cells[0];
    for (engine_oscillator& oscillator : sound->oscillators)
        oscillator = {first->samples, first->sample_length, 0.0f, 0, 0};
}

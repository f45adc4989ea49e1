// Engine sound data, synthesised: each cell of a table records one engine cycle, a firing pulse
// that rings down, shorter and fewer rings at higher rpm, brighter and louder under load.
#include "tools/engine_sounds.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "resources/angles.h"
#include "tools/tool_files.h"

namespace {

constexpr int cycle_samples = 1024;

struct engine_kind {
    const char* name;  // file name stem under sounds/
    float rpms[3];     // the table's rows
    float rings[3];    // oscillations of the pulse within one cycle, by row
    float decay;       // how fast the pulse dies within the cycle
    float pipe_bounce; // a second, smaller pulse halfway through (two-strokes)
};

const engine_kind four_stroke = {"four_stroke", {1500, 5000, 10000}, {14, 8, 5}, 6.0f, 0.0f};
const engine_kind two_stroke = {"two_stroke", {2000, 7000, 12000}, {7, 4, 3}, 4.0f, 0.35f};

double pulse(double x, double rings, double decay, double brightness)
{
    return std::exp(-decay * x) * std::sin(2 * pi_double * rings * x) +
        brightness * std::exp(-2 * decay * x) * std::sin(2 * pi_double * 2.7 * rings * x);
}

// One cycle at a row and load, as raw signed 16-bit little-endian samples.
std::vector<unsigned char> cycle_samples_for(const engine_kind& kind, int row, int load)
{
    double amplitude = load ? 0.9 : 0.3;
    double brightness = load ? 0.5 : 0.1;
    std::vector<double> wave(cycle_samples);
    double peak = 0;
    for (int i = 0; i < cycle_samples; ++i) {
        double x = double(i) / cycle_samples;
        double value = pulse(x, kind.rings[row], kind.decay, brightness);
        if (kind.pipe_bounce > 0 && x >= 0.5)
            value += kind.pipe_bounce * pulse(x - 0.5, kind.rings[row], kind.decay, brightness);
        wave[size_t(i)] = value;
        peak = std::fmax(peak, std::fabs(value));
    }
    std::vector<unsigned char> bytes;
    for (double value : wave) {
        int sample = int(std::lround(value / peak * amplitude * 32767));
        uint16_t word = uint16_t(int16_t(sample));
        bytes.push_back(uint8_t(word & 0xff));
        bytes.push_back(uint8_t(word >> 8));
    }
    return bytes;
}

// The table and its six sample files; cells name their samples by "@" name.
bool write_sound_table(const char* folder, const engine_kind& kind)
{
    std::string table = "SOUNDTABLE 3 2\n";
    char line[256];
    snprintf(line, sizeof line, "%g %g %g\n0 1\n", kind.rpms[0], kind.rpms[1], kind.rpms[2]);
    table += line;
    for (int row = 0; row < 3; ++row) {
        for (int load = 0; load < 2; ++load) {
            std::string sample = std::string("sounds/") + kind.name + "_" +
                std::to_string(int(kind.rpms[row])) + (load ? "_open" : "_closed") + ".raw";
            std::vector<unsigned char> bytes = cycle_samples_for(kind, row, load);
            if (!write_tool_file(std::string(folder) + "/" + sample, bytes.data(), bytes.size()))
                return false;
            // No remap, one recorded cycle.
            table += "-1 1 @" + sample + "\n";
        }
    }
    std::string path = std::string(folder) + "/sounds/" + kind.name + ".soundtable";
    return write_tool_text(path, table);
}

struct class_profile {
    const char* engine_class;
    const char* text;
};

const class_profile profiles[] = {
    {"450f",
        "# Open four-stroke: long pipe, deep idle\n"
        "soundtable @sounds/four_stroke.soundtable\n"
        "pipe 5.0 0.91820717 -0.85 0 15\n"
        "minrpm 1400\nlowtorque -2.5\nhightorque 2.5\n"
        "bias 0 35 -20 10 -30 15\n"},
    {"250f",
        "# Small four-stroke: shorter pipe, higher idle\n"
        "soundtable @sounds/four_stroke.soundtable\n"
        "pipe 4.2 0.8 -0.8 0 15\n"
        "minrpm 1800\nlowtorque -2.0\nhightorque 2.0\n"
        "bias 0 25 -15 10\n"},
    {"250",
        "# Open two-stroke: expansion chamber\n"
        "soundtable @sounds/two_stroke.soundtable\n"
        "pipe 1.75 0.3 -0.75 0 15\n"
        "minrpm 1500\nlowtorque -3.5\nhightorque 3.5\n"
        "bias 0 40 -40 20\n"},
    {"125",
        "# Small two-stroke\n"
        "soundtable @sounds/two_stroke.soundtable\n"
        "pipe 1.4 0.3 -0.7 0 15\n"
        "minrpm 1800\nlowtorque -2.5\nhightorque 2.5\n"
        "bias 0 30 -30 15\n"},
    {"50",
        "# Fifty: tiny pipe, little torque\n"
        "soundtable @sounds/two_stroke.soundtable\n"
        "pipe 1.0 0.2 -0.6 0 15\n"
        "minrpm 2200\nlowtorque -3.5\nhightorque 1.5\n"},
};

} // namespace

int write_engine_sounds(const char* folder)
{
    if (!write_sound_table(folder, four_stroke) || !write_sound_table(folder, two_stroke))
        return 0;
    for (const class_profile& profile : profiles) {
        std::string path = std::string(folder) + "/default" + profile.engine_class + ".braap";
        if (!write_tool_text(path, profile.text))
            return 0;
    }
    return 1;
}

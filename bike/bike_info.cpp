// Looking bikes up by model name and the setup readouts the menus show.
#include "bike/bike_info.h"

#include <cstring>

namespace {

constexpr double feet_to_mm = 304.8;
// Pounds per foot to kilograms per millimetre; the shock's rate acts through its lever.
constexpr double fork_rate_to_kg_per_mm = 0.0007440819724087572;
// Twice the fork's factor: 0.45359237 / 304.8 is 0.00148816, so the fork readout shows half its
// stored rate. A 450f fork's 376.3026 reads 0.28 kg/mm, its shock's 2486.285 reads 3.7.
constexpr double shock_rate_to_kg_per_mm = 0.0014881639448175144;

float setting_value(const float range[2], float setting)
{
    // Negated so that a NaN setting becomes 0 as well.
    if (!(setting > 0))
        setting = 0;
    if (setting > 1)
        setting = 1;
    // A falling range works too: fork oil goes from 0.4166667 to 0.25 ft, so setting 0.5 reads
    // 101.6 mm.
    return range[0] + setting * (range[1] - range[0]);
}

} // namespace

// Returns the static table row itself, valid for the whole run. model_name must not be null, since
// strcmp reads it.
const bike_info* find_bike_info(const char* model_name)
{
    for (int i = 0; bike_info_table[i]; i++)
        if (strcmp(bike_info_table[i]->name, model_name) == 0)
            return bike_info_table[i];
    return nullptr;
}

float bike_info_fork_spring_rate(const bike_info* bike, float setting)
{
    return float(setting_value(bike->fork_spring_range, setting) * fork_rate_to_kg_per_mm);
}

float bike_info_fork_preload(const bike_info* bike, float setting)
{
    return float(setting_value(bike->fork_preload_range, setting) * feet_to_mm);
}

float bike_info_fork_oil_level(const bike_info* bike, float setting)
{
    return float(setting_value(bike->fork_oil_range, setting) * feet_to_mm);
}

float bike_info_shock_spring_rate(const bike_info* bike, float setting)
{
    return float(setting_value(bike->shock_spring_range, setting) * shock_rate_to_kg_per_mm);
}

float bike_info_shock_preload(const bike_info* bike, float setting)
{
    return float(setting_value(bike->shock_preload_range, setting) * feet_to_mm);
}

float bike_info_countershaft_teeth(const bike_info* bike) { return bike->countershaft_teeth; }

float bike_info_rear_sprocket_teeth(const bike_info* bike) { return bike->rear_sprocket_teeth; }

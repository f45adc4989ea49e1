// Defaults of the wheel effects' start-up working values (those of the default settings).
#include "bike/wheel_settings.h"

int roost_frequency = 1000;
float erode_strength = 0.0f;

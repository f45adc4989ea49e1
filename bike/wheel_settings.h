// Working values that start-up derives from the settings, read in place by the wheel effects.
#pragma once

extern int roost_frequency;  // wheel particles per wheel per tick, hundredths, 0..1000
extern float erode_strength; // 0..100; wheel ruts are pressed only above 0

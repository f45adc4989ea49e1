// The scene statistics' bind counters.
#include "resources/bind_counts.h"

int texture_switches = 0;
int program_switches = 0;

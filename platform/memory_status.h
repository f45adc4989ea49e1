// Physical memory of the machine, for sizing decisions at a race restart.
#pragma once

#include <cstdint>

// Total physical memory in bytes; 0 when it cannot be read.
uint64_t physical_memory_bytes();

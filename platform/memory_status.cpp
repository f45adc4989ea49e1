// Physical memory from sysinfo.
#include "platform/memory_status.h"

#include <sys/sysinfo.h>

// Scales sysinfo's unit count to bytes, widened first against 32-bit overflow.
uint64_t physical_memory_bytes()
{
    struct sysinfo info;
    if (sysinfo(&info) != 0)
        return 0;
    return (uint64_t)info.totalram * info.mem_unit;
}

// Finite checks and "null" names for the track files.
#include "terrain/track_file_text.h"

#include <cmath>
#include <cstring>

bool all_finite(const float* values, int count)
{
    for (int i = 0; i < count; i++)
        if (!std::isfinite(values[i]))
            return false;
    return true;
}

const char* name_or_null(const char* name) { return name ? name : "null"; }

const char* null_is_none(const char* name) { return strcmp(name, "null") == 0 ? nullptr : name; }

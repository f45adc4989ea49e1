// Reading numbers from settings texts.
#include "resources/number_text.h"

#include <climits>
#include <cmath>
#include <cstdlib>

// Turns settings texts into an int or a float through strtol and strtof, returning 1 on success; a
// null text or one without a leading number gives 0 and leaves the outputs as they were.
int read_saturating_int(const char* text, int* out)
{
    if (!text)
        return 0;
    char* end;
    long value = strtol(text, &end, 10); // saturates at long's range
    if (end == text)
        return 0;
    *out = value < INT_MIN ? INT_MIN : value > INT_MAX ? INT_MAX : int(value);
    return 1;
}

int read_finite_float(const char* text, float* out, const char** end)
{
    if (!text)
        return 0;
    char* after;
    float value = strtof(text, &after);
    if (after == text || !std::isfinite(value))
        return 0;
    *out = value;
    if (end)
        *end = after;
    return 1;
}

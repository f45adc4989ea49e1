// Option lookup: the first "[name:" in the options text, then a yes/no or decimal value.
#include "platform/options.h"

#include "platform/log.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

const char* options_text = nullptr;

namespace {

// The value text of the option, or null when it is not given.
const char* find_option(const char* name)
{
    if (!options_text) {
        options_text = getenv("ZEPL_OPTIONS");
        if (!options_text)
            options_text = "";
    }
    char key[64];
    snprintf(key, sizeof key, "[%.60s:", name);
    const char* found = strstr(options_text, key);
    return found ? found + strlen(key) : nullptr;
}

int starts_with(const char* text, const char* prefix)
{
    return strncmp(text, prefix, strlen(prefix)) == 0;
}

} // namespace

int get_option_bool(const char* name, int default_value)
{
    const char* value = find_option(name);
    if (!value)
        return default_value;
    if (starts_with(value, "yes]") || starts_with(value, "on]"))
        return 1;
    if (starts_with(value, "no]") || starts_with(value, "off]"))
        return 0;
    log_printf("unrecognized setting for %s\n", name);
    return default_value;
}

int get_option_int(const char* name, int default_value)
{
    const char* value = find_option(name);
    if (!value)
        return default_value;
    char* end;
    errno = 0;
    long number = strtol(value, &end, 10);
    if (end == value) {
        log_printf("unrecognized setting for %s\n", name);
        return default_value;
    }
    // Out-of-range values are held at the ends of int rather than wrapped.
    if (number > INT_MAX)
        number = INT_MAX;
    if (number < INT_MIN)
        number = INT_MIN;
    return int(number);
}

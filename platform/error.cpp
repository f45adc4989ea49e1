// Last error: logged when set, kept as a pointer to the caller's constant text.
#include "platform/error.h"

#include "platform/log.h"

namespace {
const char* last_error = "Unknown";
}

void set_error(const char* text)
{
    log_printf("Error: %s\n", text);
    last_error = text;
}

const char* get_last_error() { return last_error; }

// Cache name lookup with the case-mismatch warning.
#include "resources/cache_lookup.h"

#include "platform/growable_array.h"
#include "resources/console.h"

#include <cstdio>
#include <cstring>

int names_equal_ignoring_case(const char* a, const char* b)
{
    for (;; a++, b++) {
        int x = (unsigned char)*a;
        int y = (unsigned char)*b;
        if (x >= 'A' && x <= 'Z')
            x += 'a' - 'A';
        if (y >= 'A' && y <= 'Z')
            y += 'a' - 'A';
        if (x != y)
            return 0;
        if (!x)
            return 1;
    }
}

int find_cached_name(const growable_array* entries, const char* name,
                     const char* (*entry_name)(const void* entry))
{
    if (!entries->items)
        return -1;
    void* const* items = static_cast<void* const*>(entries->items);
    for (int i = 0; i < entries->count; i++)
        if (strcmp(entry_name(items[i]), name) == 0)
            return i;
    for (int i = 0; i < entries->count; i++) {
        if (names_equal_ignoring_case(entry_name(items[i]), name)) {
            char message[960];
            snprintf(message, sizeof message, "Warning: case mismatch on '%.900s'", name);
            console_print(message);
            return i;
        }
    }
    return -1;
}

void remove_cached_item(growable_array* array, int index)
{
    char* items = static_cast<char*>(array->items);
    size_t size = size_t(array->element_size);
    memmove(items + size_t(index) * size, items + size_t(index + 1) * size,
            size_t(array->count - index - 1) * size);
    array->count--;
}

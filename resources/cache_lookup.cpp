// Cache name lookup with the case-mismatch warning.
#include "resources/cache_lookup.h"

#include "platform/growable_array.h"
#include "resources/console.h"
#include "resources/file_index.h"

#include <cstdio>
#include <cstring>

int find_cached_name(
    const growable_array* entries, const char* name, const char* (*entry_name)(const void* entry))
{
    if (!entries->items)
        return -1;
    void* const* items = static_cast<void* const*>(entries->items);
    for (int i = 0; i < entries->count; i++)
        if (strcmp(entry_name(items[i]), name) == 0)
            return i;
    // A second pass, so that an exact match later in the list wins over an earlier one that
    // differs in case.
    for (int i = 0; i < entries->count; i++) {
        if (compare_index_names(entry_name(items[i]), name) == 0) {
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
    // The ranges overlap, hence memmove. With 5 elements, removing index 1 moves 3 down; removing
    // the last moves none. Only the array's slot goes: a record it points to is not freed, so the
    // caller must still hold that pointer.
    memmove(items + size_t(index) * size, items + size_t(index + 1) * size,
        size_t(array->count - index - 1) * size);
    array->count--;
}

// Growable array append with doubling storage.
#include "platform/growable_array.h"

#include "platform/memory.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace {
// Half of this also serves array_append as the starting point for an empty array without room: 8
// doubled is 16.
constexpr int initial_capacity = 16;
}

void init_growable_array(growable_array* array, int element_size)
{
    array->items = xmalloc(size_t(initial_capacity) * size_t(element_size));
    array->capacity = initial_capacity;
    array->count = 0;
    array->element_size = element_size;
}

// The element must not lie in the array itself, because growing can move the storage before the
// copy is made.
int array_append(growable_array* array, const void* element)
{
    size_t size = size_t(array->element_size);
    if (array->count >= array->capacity) {
        // Full means count has reached capacity, so doubling count doubles the storage: 16 becomes
        // 32. Both checks run before the multiplication they protect.
        int grown = array->count > 0 ? array->count : initial_capacity / 2;
        if (grown > INT32_MAX / 2)
            return 0;
        grown *= 2;
        if (size != 0 && size_t(grown) > SIZE_MAX / size)
            return 0;
        // Kept apart from array->items, because a failed realloc returns null and leaves the old
        // block valid.
        void* items = realloc(array->items, size_t(grown) * size);
        if (!items)
            return 0;
        array->items = items;
        array->capacity = grown;
    }
    unsigned char* slot = static_cast<unsigned char*>(array->items) + size_t(array->count) * size;
    if (element)
        memcpy(slot, element, size);
    else
        memset(slot, 0, size);
    array->count++;
    return 1;
}

int array_insert(growable_array* array, int index, const void* element)
{
    // The element may lie in the array itself, which the append can move.
    size_t size = size_t(array->element_size);
    // Elements of up to 256 bytes are held on the stack, larger ones on the heap.
    unsigned char kept[256];
    unsigned char* copy = size <= sizeof(kept) ? kept : static_cast<unsigned char*>(xmalloc(size));
    if (element)
        memcpy(copy, element, size);
    else
        memset(copy, 0, size);
    // Adds a zeroed slot at the end and raises count, hence the count - 1 below: inserting at 1 of
    // 3 moves two elements.
    int added = array_append(array, nullptr);
    if (added) {
        unsigned char* items = static_cast<unsigned char*>(array->items);
        memmove(items + size_t(index + 1) * size, items + size_t(index) * size,
            size_t(array->count - 1 - index) * size);
        memcpy(items + size_t(index) * size, copy, size);
    }
    if (copy != kept)
        free(copy);
    return added;
}

// Capacity is kept. Removing the last element moves zero bytes.
void array_remove(growable_array* array, int index)
{
    size_t size = size_t(array->element_size);
    unsigned char* items = static_cast<unsigned char*>(array->items);
    memmove(items + size_t(index) * size, items + size_t(index + 1) * size,
        size_t(array->count - 1 - index) * size);
    array->count--;
}

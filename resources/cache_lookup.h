// Name lookup shared by the texture, image and model caches.
#pragma once

struct growable_array;

// entries holds pointers to records; entry_name gives a record's name. Returns the index of the
// entry whose name equals name, else of the first that equals it ignoring letter case (posting
// "Warning: case mismatch on '...'"), else -1.
int find_cached_name(
    const growable_array* entries, const char* name, const char* (*entry_name)(const void* entry));
// Removes the element at index; later elements move down, order kept.
void remove_cached_item(growable_array* array, int index);

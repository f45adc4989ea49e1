// The program's growable array: room for 16 elements at first, doubled whenever it is full.
#pragma once

struct growable_array {
    void* items;
    int capacity;
    int count;
    int element_size;
};

// Never fails: the array is made with xmalloc.
void init_growable_array(growable_array* array, int element_size);
// Copies one element from element, or zero-fills it when element is null. Returns 0 with the
// array unchanged when the storage cannot grow.
int array_append(growable_array* array, const void* element);
// Inserts one element at index (0..count), moving the later ones up; 0 with the array unchanged
// when it cannot grow.
int array_insert(growable_array* array, int index, const void* element);
// Removes the element at index (0..count - 1), moving the later ones down.
void array_remove(growable_array* array, int index);

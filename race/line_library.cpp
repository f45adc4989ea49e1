// Creating and releasing the line library and the route tables.
#include "race/line_library.h"

#include "race/line_sample.h"
#include "resources/memory.h"

#include <cstdlib>
#include <cstring>

line_slot* line_library = nullptr;
int* route_tables = nullptr;
int line_segment_count = 0;

void create_line_library(int segments)
{
    free_line_library();
    size_t slots = (size_t)segments * line_slots_per_segment;
    line_library = static_cast<line_slot*>(xmalloc(slots * sizeof(line_slot)));
    for (size_t i = 0; i < slots; i++) {
        line_slot* slot = &line_library[i];
        memset(slot, 0, sizeof(*slot));
        slot->own_time = slot->two_segment_time = untimed_line;
        slot->own_minimum = slot->two_segment_minimum = untimed_line;
    }
    route_tables = static_cast<int*>(xmalloc((size_t)segments * 3 * sizeof(int)));
    memset(route_tables, 0, (size_t)segments * 3 * sizeof(int));
    line_segment_count = segments;
}

void free_line_library()
{
    if (line_library) {
        for (int i = 0; i < line_segment_count * line_slots_per_segment; i++)
            free(line_library[i].samples);
    }
    free(line_library);
    free(route_tables);
    line_library = nullptr;
    route_tables = nullptr;
    line_segment_count = 0;
}

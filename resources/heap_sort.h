// In-place heap sort of fixed-size records. Its exact comparisons and swaps fix the order of
// records that compare equal, which callers' tie cases rely on.
#pragma once

// compare returns > 0 when a sorts after b, 0 when equal, < 0 otherwise.
void heap_sort(
    void* records, int count, int record_size, int (*compare)(const void* a, const void* b));

// Heap sort with byte-wise swaps and no scratch record.
#include "resources/heap_sort.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace {

// Exchanges the bytes in place, eight at a time while it can; no scratch record.
void swap_records(unsigned char* a, unsigned char* b, int record_size)
{
    int i = 0;
    for (; i + 8 <= record_size; i += 8) {
        // Copying through locals works at any alignment; a 12-byte record takes one pass here and
        // four single bytes below.
        uint64_t wa, wb;
        memcpy(&wa, a + i, 8);
        memcpy(&wb, b + i, 8);
        memcpy(a + i, &wb, 8);
        memcpy(b + i, &wa, 8);
    }
    for (; i < record_size; i++) {
        unsigned char t = a[i];
        a[i] = b[i];
        b[i] = t;
    }
}

// Expects both subtrees of root to be heaps already. Equal children choose the left one, and a
// child equal to its parent stops the descent.
void sift_down(
    unsigned char* base, int root, int n, int size, int (*compare)(const void*, const void*))
{
    auto at = [&](int i) { return base + size_t(i) * size_t(size); };
    int r = root;
    int c = 2 * r + 1;
    while (c < n) {
        if (c + 1 < n && compare(at(c + 1), at(c)) > 0)
            c = c + 1;
        if (compare(at(c), at(r)) <= 0)
            return;
        swap_records(at(c), at(r), size);
        r = c;
        c = 2 * c + 1;
    }
}

} // namespace

void heap_sort(
    void* records, int count, int record_size, int (*compare)(const void* a, const void* b))
{
    unsigned char* base = static_cast<unsigned char*>(records);
    if (count < 2 || record_size <= 0)
        return;
    // Starts at the last record with a child: index 1 of 5, whose children are 3 and 4.
    for (int p = count / 2 - 1; p >= 0; p--)
        sift_down(base, p, count, record_size, compare);
    int n = count;
    while (n > 0) {
        n = n - 1;
        // The largest remaining record moves behind the shrinking heap, giving ascending order.
        // The last pass swaps the first record with itself, which changes nothing.
        swap_records(base, base + size_t(n) * size_t(record_size), record_size);
        sift_down(base, 0, n, record_size, compare);
    }
}

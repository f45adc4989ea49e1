/*
 * Checks heap_sort on tables of fixed-width records in three ways: the result against std::sort,
 * the number of comparator calls for tiny tables, and the order in which equal records end up. The
 * comparator receives only two record pointers, so the key's width travels in the global
 * record_width, which each test must set before it sorts or reads a key. The comparator also
 * counts its calls in a global, which only the tiny-table test resets and reads.
 */
#include "resources/heap_sort.h"

#include <algorithm>
#include <cstring>
#include <gtest/gtest.h>
#include <random>
#include <vector>

namespace {

// Records sort by their first byte (width 1) or their first 4 bytes as an int; the rest is payload.
int record_width = 0;
int comparisons = 0;

int key_of(const unsigned char* record)
{
    if (record_width < 4)
        return record[0];
    int key;
    // Copied rather than read through an int pointer, because records may start at any address:
    // with a width of 33 the second one starts at byte 33.
    memcpy(&key, record, sizeof key);
    return key;
}

int compare_keys(const void* a, const void* b)
{
    comparisons++;
    int ka = key_of(static_cast<const unsigned char*>(a));
    int kb = key_of(static_cast<const unsigned char*>(b));
    // Comparing instead of subtracting keeps the sign right for any two ints, as a difference
    // could overflow.
    return ka < kb ? -1 : ka > kb ? 1 : 0;
}

using record = std::vector<unsigned char>;

TEST(heap_sort_test, agrees_with_std_sort)
{
    // The fixed seed gives the same tables on each run, so a failure can be repeated.
    std::mt19937 random(7);
    for (int width : {1, 4, 12, 33}) {
        for (int count : {0, 1, 2, 3, 17, 1000, 10007}) {
            // Few distinct keys, so ties are common.
            std::uniform_int_distribution<int> key_range(-50, 50);
            std::vector<unsigned char> table(size_t(count) * size_t(width));
            for (int i = 0; i < count; i++) {
                unsigned char* r = &table[size_t(i) * size_t(width)];
                for (int b = 0; b < width; b++)
                    r[b] = (unsigned char)random();
                // Wider records get one of 101 keys written over their first 4 bytes, so 10007
                // records share each key about 99 times. Records of width 1 keep their random byte
                // as the key.
                if (width >= 4) {
                    int key = key_range(random);
                    memcpy(r, &key, sizeof key);
                }
            }
            std::vector<record> expected;
            for (int i = 0; i < count; i++)
                expected.emplace_back(table.begin() + i * width, table.begin() + (i + 1) * width);

            // Has to be set before the sort and before by_key runs, since both read keys through
            // key_of.
            record_width = width;
            heap_sort(table.data(), count, width, compare_keys);

            std::vector<record> sorted;
            for (int i = 0; i < count; i++)
                sorted.emplace_back(table.begin() + i * width, table.begin() + (i + 1) * width);
            auto by_key = [](const record& a, const record& b) {
                return key_of(a.data()) < key_of(b.data());
            };
            std::vector<int> got_keys, expected_keys;
            // The two sorts may order equal keys differently, so only the sequences of keys are
            // compared here, not the records.
            std::sort(expected.begin(), expected.end(), by_key);
            for (int i = 0; i < count; i++) {
                got_keys.push_back(key_of(sorted[i].data()));
                expected_keys.push_back(key_of(expected[i].data()));
            }
            ASSERT_EQ(got_keys, expected_keys) << "width " << width << " count " << count;
            // Same records, nothing lost or torn.
            std::sort(sorted.begin(), sorted.end());
            // Sorting by all bytes breaks ties by payload. Both lists then have one possible order
            // and are equal only if they hold the same records.
            std::sort(expected.begin(), expected.end());
            ASSERT_EQ(sorted, expected) << "width " << width << " count " << count;
        }
    }
}

TEST(heap_sort_test, comparator_calls_for_tiny_tables)
{
    record_width = 4;
    int records[2] = {2, 1};
    for (int count : {0, 1}) {
        comparisons = 0;
        heap_sort(records, count, sizeof(int), compare_keys);
        EXPECT_EQ(comparisons, 0) << count;
    }
    comparisons = 0;
    heap_sort(records, 2, sizeof(int), compare_keys);
    // Two records need exactly one comparison: it finds the larger one, and the final swap of the
    // root to the end needs none.
    EXPECT_EQ(comparisons, 1);
    EXPECT_EQ(records[0], 1);
    EXPECT_EQ(records[1], 2);
}

TEST(heap_sort_test, equal_records_take_the_order_of_the_sift_rules)
{
    // Key in the first byte, identity in the second.
    struct Case {
        std::vector<unsigned char> input;
        std::vector<unsigned char> identities;
    };
    // These orders fit a max heap where an equal child does not rise and the left child wins a
    // tie. In the third case B rises to the root and is swapped to the end, leaving C before A;
    // the next swap gives A, C, B.
    const Case cases[] = {
        {{5, 'A', 5, 'B'}, {'B', 'A'}},
        {{5, 'A', 5, 'B', 5, 'C'}, {'B', 'C', 'A'}},
        {{1, 'A', 2, 'B', 2, 'C'}, {'A', 'C', 'B'}},
    };
    // Any width below 4 makes key_of read only the first byte, so the identity byte cannot affect
    // the order.
    record_width = 2;
    for (const Case& c : cases) {
        std::vector<unsigned char> table = c.input;
        heap_sort(table.data(), int(table.size() / 2), 2, compare_keys);
        std::vector<unsigned char> identities;
        for (size_t i = 1; i < table.size(); i += 2)
            identities.push_back(table[i]);
        EXPECT_EQ(identities, c.identities);
    }
}

} // namespace

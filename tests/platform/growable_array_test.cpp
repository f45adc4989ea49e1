/*
 * Drives the growable array through append, insert and remove, and compares its raw storage with
 * known bytes or with a vector put through the same steps. init_growable_array gives room for 16
 * elements, and a full array doubles its storage to take another. The caller owns the items and
 * releases them with free.
 */
#include "platform/growable_array.h"

#include <cstdlib>
#include <cstring>
#include <gtest/gtest.h>
#include <vector>

namespace {

TEST(growable_array_test, doubles_when_full_and_keeps_elements)
{
    for (int size : {1, 4, 8, 13}) {
        SCOPED_TRACE(size);
        growable_array array;
        init_growable_array(&array, size);
        EXPECT_EQ(array.capacity, 16);
        EXPECT_EQ(array.count, 0);
        EXPECT_EQ(array.element_size, size);
        std::vector<unsigned char> element(static_cast<size_t>(size));
        for (int i = 0; i < 33; i++) {
            memset(element.data(), i + 1, element.size());
            ASSERT_EQ(array_append(&array, element.data()), 1);
            // Appends 1 to 16 fit the first storage; the 17th (i = 16) doubles it to 32 and the
            // 33rd (i = 32) to 64.
            EXPECT_EQ(array.capacity, i < 16 ? 16 : i < 32 ? 32 : 64);
        }
        EXPECT_EQ(array.count, 33);
        const unsigned char* items = static_cast<const unsigned char*>(array.items);
        for (int i = 0; i < 33; i++)
            for (int b = 0; b < size; b++)
                ASSERT_EQ(items[i * size + b], i + 1);
        free(array.items);
    }
}

TEST(growable_array_test, null_element_appends_zeros)
{
    growable_array array;
    init_growable_array(&array, sizeof(void*));
    // Dirties all 16 initial slots, so the null read back below must come from the append clearing
    // its slot.
    memset(array.items, 0xff, 16 * sizeof(void*));
    int value = 5;
    void* pointer = &value;
    ASSERT_EQ(array_append(&array, &pointer), 1);
    ASSERT_EQ(array_append(&array, nullptr), 1);
    void** items = static_cast<void**>(array.items);
    EXPECT_EQ(items[0], &value);
    EXPECT_EQ(items[1], nullptr);
    free(array.items);
}

TEST(growable_array_test, insert_and_remove_keep_the_order_across_growth)
{
    growable_array array;
    init_growable_array(&array, sizeof(int));
    std::vector<int> model;
    // Inserts at the front, the end and inside, past the first doubling; an element taken from
    // the array itself survives the move of the storage.
    for (int i = 0; i < 40; i++) {
        int at = i % 3 == 0 ? 0 : (i % 3 == 1 ? array.count : array.count / 2);
        // At i = 16 the count equals the capacity, so this insert has to grow the storage while
        // its source element still lies in the old block.
        if (i == 16) {
            ASSERT_EQ(array_insert(&array, at, static_cast<int*>(array.items) + 3), 1);
            model.insert(model.begin() + at, model[3]);
            continue;
        }
        ASSERT_EQ(array_insert(&array, at, &i), 1);
        model.insert(model.begin() + at, i);
    }
    // Front, inside and end: 40 elements less the first and index 10 leave 38, so 37 is then the
    // last index.
    for (int at : {0, 10, 37}) {
        array_remove(&array, at);
        model.erase(model.begin() + at);
    }
    ASSERT_EQ(array.count, (int)model.size());
    for (int i = 0; i < array.count; i++)
        EXPECT_EQ(static_cast<int*>(array.items)[i], model[i]) << i;
    free(array.items);
}

} // namespace

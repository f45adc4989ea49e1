// Billboard depth keys and what is listed, the stable radix sort, and the texture grouping that
// keeps every overlap in its order.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <random>
#include <vector>

#include "presentation/billboard_drawing.h"
#include "support/track_fixture.h"
#include "terrain/particles.h"
#include "terrain/track_objects.h"

namespace {

// The camera's own axes: it looks along -z from the origin.
const float straight[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
const float origin[3] = {0, 0, 0};
const float right_along_x[2] = {1, 0};

class billboard_sort_test : public track_records_test {
  protected:
    int put_board(float x, float z, float width, unsigned int texture, int alpha = 255)
    {
        billboard b = {};
        b.x = x;
        b.z = z;
        b.width = b.height = width;
        b.texture = texture;
        b.colour[0] = b.colour[1] = b.colour[2] = 255;
        b.colour[3] = (unsigned char)alpha;
        // A marker no depth used here produces, so a board that listing passes over can be
        // recognised by it.
        b.sort_key = 77;
        // The sort scratch grows by two ints for each board, in step with the list.
        const int scratch[2] = {0, 0};
        array_append(&billboard_sort_scratch, &scratch[0]);
        array_append(&billboard_sort_scratch, &scratch[1]);
        array_append(&billboard_list, &b);
        return billboard_list.count - 1;
    }
    // The pool of particles in front, none of them drawn, so that boards come after it.
    void put_particle_pool()
    {
        for (int i = 0; i < particle_pool_size; i++)
            put_board(0, 0, 1, 0);
    }
};

TEST_F(billboard_sort_test, KeysAreClampedBeforeTheyBecomeInts)
{
    // The key is 16777216 + depth * 1024, so nearer boards have larger keys: -1 gives 1024 less
    // and -16384 reaches 0. Clamping comes first because converting a float beyond int's range is
    // undefined; NaN gets -1, outside the range of real keys.
    struct Case {
        float depth;
        int key;
    } cases[] = {
        {0, 16777216},
        {-1, 16777216 - 1024},
        {0.0004f, 16777216}, // below the resolution
        {-16384, 0},
        {-1e9f, 0},
        {1e9f, INT_MAX},
        {INFINITY, INT_MAX},
        {-INFINITY, 0},
        {NAN, -1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(billboard_sort_key(c.depth), c.key) << c.depth;
}

TEST_F(billboard_sort_test, OnlyDrawableEntriesInFrontAreListed)
{
    put_particle_pool();
    int ahead = put_board(0, -10, 2, 5);
    // Behind the camera: it gets a key but is not listed.
    int behind = put_board(0, 10, 2, 5);
    // No texture, zero alpha and a position that is not a number each keep a board out before its
    // key is set.
    int bare = put_board(0, -20, 2, 0);
    int clear = put_board(0, -30, 2, 5, 0);
    int lost = put_board(NAN, -30, 2, 5);
    std::vector<int> order(billboard_list.count + 1);
    int count = list_billboards_in_front(straight, origin, order.data());
    ASSERT_EQ(count, 1);
    EXPECT_EQ(order[0], ahead);
    EXPECT_EQ(get_billboard(ahead)->sort_key, billboard_sort_key(-10));
    EXPECT_EQ(get_billboard(behind)->sort_key, billboard_sort_key(10));
    // What is not drawn keeps the key it had.
    for (int i : {bare, clear, lost})
        EXPECT_EQ(get_billboard(i)->sort_key, 77) << i;
}

TEST_F(billboard_sort_test, ParticlesSortTheirSizeNearer)
{
    put_particle_pool();
    billboard* dust = get_billboard(0);
    dust->texture = 9;
    dust->z = -10;
    dust->width = dust->height = 3;
    int board = put_board(0, -10, 3, 5);
    std::vector<int> order(billboard_list.count + 1);
    ASSERT_EQ(list_billboards_in_front(straight, origin, order.data()), 2);
    // An index below particle_pool_size marks a particle, whose size is added to its depth: -7
    // gives 16770048 against 16766976 for the board at the same place, so the particle sorts as
    // nearer.
    EXPECT_EQ(get_billboard(0)->sort_key, billboard_sort_key(-10 + 3));
    EXPECT_EQ(get_billboard(board)->sort_key, billboard_sort_key(-10));
}

TEST_F(billboard_sort_test, RadixSortIsStableFarToNear)
{
    std::mt19937 random(19);
    const int n = 3000;
    for (int i = 0; i < n; i++) {
        // Fifty possible keys for 3000 boards give about 60 boards each. The largest, 49 *
        // 0x01030507, still fits an int.
        put_board(0, 0, 1, 1);
        // Few distinct keys, spread over all four bytes, so that equal keys are common.
        get_billboard(i)->sort_key = (int)(random() % 50) * 0x01030507;
    }
    // One slot more than the boards, because the sort writes -1 after the last.
    std::vector<int> order(n + 1), spare(n);
    for (int i = 0; i < n; i++)
        order[i] = i;
    std::vector<int> expected(order.begin(), order.begin() + n);
    // The reference order: ascending keys, which is far to near, with ties in their starting
    // order.
    std::stable_sort(expected.begin(), expected.end(),
        [](int a, int b) { return get_billboard(a)->sort_key < get_billboard(b)->sort_key; });
    sort_billboard_order(order.data(), spare.data(), n);
    EXPECT_TRUE(std::equal(expected.begin(), expected.end(), order.begin()));
    EXPECT_EQ(order[n], -1);
}

TEST_F(billboard_sort_test, GroupingMovesOnlyPastWhatDoesNotOverlap)
{
    // Far to near: a board of texture 1, one of texture 2, another of texture 1 and so on.
    struct Case {
        // Each board is 2 wide, so x = 5 spans 4 to 6 and clears the one at 0, which spans -1 to
        // 1; x = 1 overlaps it, and x = 2 only touches, which counts as clear. To join its texture
        // a board must clear every board it moves past and lie within the lookahead; 2 does not
        // reach a match two places on.
        const char* what;
        std::vector<float> xs;
        std::vector<unsigned int> textures;
        int lookahead;
        std::vector<int> order;
    } cases[] = {
        {"clear of the board it passes", {0, 0, 5}, {1, 2, 1}, 8, {0, 2, 1}},
        {"behind the board it would pass", {0, 0, 1}, {1, 2, 1}, 8, {0, 1, 2}},
        {"only just clear", {0, 0, 2}, {1, 2, 1}, 8, {0, 2, 1}},
        {"lookahead 1 draws the sort", {0, 0, 5}, {1, 2, 1}, 1, {0, 1, 2}},
        {"beyond the lookahead", {0, 0, 5}, {1, 2, 1}, 2, {0, 1, 2}},
        {"one of two in between overlaps", {0, 0, 9, 1}, {1, 2, 3, 1}, 8, {0, 1, 2, 3}},
        {"past two that are clear", {0, 0, 9, 4}, {1, 2, 3, 1}, 8, {0, 3, 1, 2}},
        {"already together", {0, 0, 0}, {1, 1, 2}, 8, {0, 1, 2}},
    };
    for (const Case& c : cases) {
        // Restarts the board indices at 0, which the expected orders rely on.
        reset_track_lists();
        std::vector<int> order;
        for (size_t i = 0; i < c.xs.size(); i++)
            order.push_back(put_board(c.xs[i], -20 + (float)i, 2, c.textures[i]));
        group_billboard_textures(
            order.data(), (int)order.size(), c.lookahead, right_along_x, origin);
        EXPECT_EQ(order, c.order) << c.what;
    }
}

} // namespace

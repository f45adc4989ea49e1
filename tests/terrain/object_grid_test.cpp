// The track object grid: cell coordinates, binning by shape reach, finding the objects near a
// point, and the orientation of objects on the ground.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <random>
#include <set>
#include <vector>

#include "platform/memory.h"
#include "support/track_fixture.h"
#include "terrain/collision_shape.h"
#include "terrain/object_grid.h"
#include "terrain/track_objects.h"

namespace {

// A 2048-foot terrain, as the cell edge cases are stated on.
class object_grid_test : public track_records_test {
  protected:
    void SetUp() override
    {
        track_records_test::SetUp();
        terrain = std::make_unique<test_terrain>(6, 16.0f);
        active_terrain = terrain->get();
    }
    // An object of that reach (none: no shape) at (x, z).
    int add_object(float x, float z, float radius)
    {
        track_object object = {};
        object.x = x;
        object.z = z;
        if (radius >= 0) {
            object.shape = static_cast<collision_shape*>(xmalloc(sizeof(collision_shape)));
            *object.shape = {"test", 0, nullptr, nullptr, radius};
        }
        array_append(&track_object_list, &object);
        return track_object_list.count - 1;
    }
    std::vector<int> cell(int row, int column)
    {
        const growable_array& c = track_object_grid[row * object_grid_side + column];
        const int* items = static_cast<const int*>(c.items);
        return std::vector<int>(items, items + c.count);
    }
    std::vector<int> near(float x, float z)
    {
        const growable_array* list = find_objects_near(x, z, 6);
        const int* items = static_cast<const int*>(list->items);
        return std::vector<int>(items, items + list->count);
    }
};

TEST_F(object_grid_test, CellsCoverTheMiddleThreeQuarters)
{
    ASSERT_FLOAT_EQ(active_terrain->world_size, 2048);
    struct Case {
        float v;
        int cell;
    };
    const Case cases[] = {{256, 0}, {1024, 4}, {1790, 7}, {5000, 7}, {-50, 0}, {447.9f, 0},
        {448.1f, 1}, {NAN, 0}, {INFINITY, 7}, {-INFINITY, 0}};
    for (const Case& c : cases)
        EXPECT_EQ(object_grid_coordinate(c.v), c.cell) << c.v;
}

TEST_F(object_grid_test, ObjectsAreListedWhereTheirShapesReach)
{
    // 448 is the boundary between columns 0 and 1; row 4 runs from z = 1024 to 1216.
    int wide = add_object(448, 1100, 30);
    int shapeless = add_object(1000, 1000, -1);
    int small = add_object(1100, 1100, 1);
    rebuild_object_grid();
    EXPECT_EQ(cell(4, 0), std::vector<int>{wide});
    EXPECT_EQ(cell(4, 1), std::vector<int>{wide});
    EXPECT_EQ(cell(3, 1), std::vector<int>{});
    EXPECT_EQ(cell(4, 4), std::vector<int>{small});
    int listed = 0;
    for (const growable_array& c : track_object_grid)
        listed += (int)std::count(
            static_cast<int*>(c.items), static_cast<int*>(c.items) + c.count, shapeless);
    EXPECT_EQ(listed, 0);
    // A rebuild starts from empty cells.
    rebuild_object_grid();
    EXPECT_EQ(cell(4, 0), std::vector<int>{wide});
}

TEST_F(object_grid_test, NearbyCellsMergeIntoOneAscendingList)
{
    // Around the corner of cells (4,4), (4,5), (5,4) and (5,5): they list 3 and 5, 5 and 9, 3,
    // and nothing.
    for (int i = 0; i < 10; i++)
        add_object(0, 0, -1);
    auto put = [](int row, int column, std::vector<int> items) {
        growable_array& c = track_object_grid[row * object_grid_side + column];
        for (int i : items)
            array_append(&c, &i);
    };
    put(4, 4, {3, 5});
    put(4, 5, {5, 9});
    put(5, 4, {3});
    const float corner = 1024 + 192; // the edge between rows or columns 4 and 5
    EXPECT_EQ(near(corner, corner), (std::vector<int>{3, 5, 9}));
    // One cell is used as it is.
    EXPECT_EQ(find_objects_near(1100, 1100, 6), &track_object_grid[4 * object_grid_side + 4]);
}

// Every object whose cells overlap the cells within 6 feet of the point, each once, in order.
TEST_F(object_grid_test, ObjectsNearAPointAreExactlyThoseOfItsCells)
{
    std::mt19937 random(7);
    std::uniform_real_distribution<float> place(-100, 2148), reach(0, 60);
    struct box {
        int column0, column1, row0, row1;
    };
    std::vector<box> boxes;
    for (int i = 0; i < 300; i++) {
        float x = place(random), z = place(random), r = reach(random);
        add_object(x, z, r);
        boxes.push_back({object_grid_coordinate(x - r), object_grid_coordinate(x + r),
            object_grid_coordinate(z - r), object_grid_coordinate(z + r)});
    }
    rebuild_object_grid();
    for (int k = 0; k < 500; k++) {
        float x = place(random), z = place(random);
        box p = {object_grid_coordinate(x - 6), object_grid_coordinate(x + 6),
            object_grid_coordinate(z - 6), object_grid_coordinate(z + 6)};
        std::vector<int> expected;
        for (int i = 0; i < (int)boxes.size(); i++)
            if (boxes[i].column0 <= p.column1 && p.column0 <= boxes[i].column1 &&
                boxes[i].row0 <= p.row1 && p.row0 <= boxes[i].row1)
                expected.push_back(i);
        ASSERT_EQ(near(x, z), expected) << x << " " << z;
        // Which holds every object that reaches within 6 feet.
        for (int i = 0; i < (int)boxes.size(); i++) {
            const track_object* o = get_track_object(i);
            float d = std::hypot(o->x - x, o->z - z);
            if (d <= o->shape->radius + 6) {
                EXPECT_TRUE(std::binary_search(expected.begin(), expected.end(), i));
            }
        }
    }
}

void expect_matrix(const float* m, std::vector<float> expected, const char* what)
{
    for (int i = 0; i < 9; i++)
        EXPECT_NEAR(m[i], expected[i], 1e-6) << what << " element " << i;
}

TEST_F(object_grid_test, OrientationOnTheGround)
{
    float m[9];
    ground_orientation_at(m, 500, 500, 0);
    expect_matrix(m, {1, 0, 0, 0, 1, 0, 0, 0, 1}, "flat, heading 0");
    ground_orientation_at(m, 500, 500, float(M_PI / 2));
    // Columns are where local x, y and z point: x to -z, z to +x.
    expect_matrix(m, {0, 0, 1, 0, 1, 0, -1, 0, 0}, "flat, heading pi/2");

    // A slope rising one foot per foot along x.
    terrain->set_heights([](int i, int) { return 16.0f * i; });
    ground_orientation_at(m, 500, 500, 0);
    const float r = 1 / std::sqrt(2.0f);
    expect_matrix(m, {r, -r, 0, r, r, 0, 0, 0, 1}, "slope, heading 0");
    ground_orientation_at(m, 500, 500, -7);
    expect_matrix(m,
        {float(std::cos(-7.0)), 0, float(std::sin(-7.0)), 0, 1, 0, float(-std::sin(-7.0)), 0,
            float(std::cos(-7.0))},
        "slope, upright");
    ground_orientation_at(m, 500, 500, 3.25f);
    expect_matrix(m, {1, 0, 0, 0, 1, 0, 0, 0, 1}, "slope, facing");
}

} // namespace

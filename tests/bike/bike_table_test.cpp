/*
 * Checks the table of bike models against known values and against rules that tie a row's own
 * fields together. Tests reach rows either by walking bike_info_table up to its closing null or
 * through find_bike_info, and then compare fields directly. Two helpers work out the top gear and
 * road speed from a row's gearing, so that the consistency test can judge numbers it has no listed
 * values for. The tests only read the table and share no changing state, so their order does not
 * matter.
 */
#include "bike/bike_info.h"

#include <cmath>
#include <cstring>
#include <gtest/gtest.h>
#include <set>
#include <string>

namespace {

struct name_and_class {
    const char* name;
    const char* engine_class;
};

// The position in this list is part of what is tested. The array is sized by bike_info_count, so
// surplus rows do not compile, and a row left out at the end leaves null names that fail the
// string comparison.
const name_and_class expected_rows[bike_info_count] = {{"crf450(2013)", "450f"},
    {"kx450f(2013)", "450f"}, {"rmz450(2013)", "450f"}, {"yz450f(2013)", "450f"},
    {"450sxf(2013)", "450f"}, {"350sxf(2013)", "250f"}, {"crf450(2011)", "450f"},
    {"kx450f(2011)", "450f"}, {"rmz450(2011)", "450f"}, {"yz450f(2011)", "450f"},
    {"450sxf(2011)", "450f"}, {"350sxf(2011)", "450f"}, {"250sx(2012)", "250"},
    {"cr250(2007)", "250"}, {"kx250(2006)", "250"}, {"rm250(2008)", "250"}, {"yz250(2012)", "250"},
    {"crf250(2013)", "250f"}, {"kx250f(2013)", "250f"}, {"rmz250(2013)", "250f"},
    {"yz250f(2013)", "250f"}, {"250sxf(2013)", "250f"}, {"crf250(2009)", "250f"},
    {"kx250f(2009)", "250f"}, {"rmz250(2009)", "250f"}, {"yz250f(2009)", "250f"},
    {"250sxf(2009)", "250f"}, {"crf250(2008)", "250f"}, {"kx250f(2008)", "250f"},
    {"rmz250(2008)", "250f"}, {"yz250f(2008)", "250f"}, {"cr125", "125"}, {"kx125", "125"},
    {"rm125", "125"}, {"yz125", "125"}, {"125sx", "125"}, {"crf250(2007)", "250f"},
    {"kx250f(2007)", "250f"}, {"rmz250(2007)", "250f"}, {"yz250f(2007)", "250f"},
    {"yz250f_se(2006)", "250f"}, {"rs50cr", "50"}, {"rs50kx", "50"}, {"rs50rm", "50"},
    {"rs50yz", "50"}};

// Counts up from index 0 while the next ratio is positive, so the result is an index and not a
// number of gears. The first bike has 0.909 at index 4 and -1 at index 5, which gives 4, its fifth
// ratio. The highest_gear test comes first and stops the loop before it reads past that index.
int top_gear(const bike_info* bike)
{
    int top = 0;
    while (top < highest_gear && bike->gear_ratios[top + 1] > 0)
        top++;
    return top;
}

// Road speed in top gear with the engine at its rev limit.
double top_speed_mph(const bike_info* bike)
{
    // Engine turns per turn of the rear wheel: gearbox, primary and chain reductions multiplied.
    // For the first bike that is 0.9091 * 2.7391 * 48 / 13, about 9.19.
    double ratio = bike->gear_ratios[top_gear(bike)] * bike->primary_ratio *
        bike->rear_sprocket_teeth / bike->countershaft_teeth;
    double radius = bike->rear_wheel.torus_radius + bike->rear_wheel.tube_radius;
    // Wheel turns per minute times the circumference in feet, divided by 60 for seconds. The
    // radius reaches to the outside of the tyre, so it is the ring radius plus the tube radius.
    double feet_per_second = bike->rev_limit_rpm / ratio * 2 * M_PI * radius / 60;
    // 88 feet per second is 60 mph, hence the factor 15 / 22.
    return feet_per_second * 15 / 22;
}

TEST(BikeTable, ListsTheModelsInOrderEndedByNull)
{
    for (int i = 0; i < bike_info_count; i++) {
        // An assertion, because the next two lines dereference the row.
        ASSERT_NE(bike_info_table[i], nullptr) << i;
        EXPECT_STREQ(bike_info_table[i]->name, expected_rows[i].name) << i;
        EXPECT_STREQ(bike_info_table[i]->engine_class, expected_rows[i].engine_class) << i;
    }
    // The other tests loop until they meet this null, so the table needs one entry beyond its
    // bike_info_count rows.
    EXPECT_EQ(bike_info_table[bike_info_count], nullptr);
}

TEST(BikeTable, EveryRowIsConsistent)
{
    std::set<std::string> names;
    const std::set<std::string> classes = {"450f", "250f", "250", "125", "50"};
    for (int i = 0; bike_info_table[i]; i++) {
        const bike_info* b = bike_info_table[i];
        // Adds the bike's name to failure messages from this pass of the loop.
        SCOPED_TRACE(b->name);
        // insert reports false in second when the name is already present. Names must be unique
        // because find_bike_info looks rows up by name alone.
        EXPECT_TRUE(names.insert(b->name).second) << "duplicate name";
        EXPECT_TRUE(classes.count(b->engine_class));
        EXPECT_GT(b->gear_ratios[0], 0);
        int top = top_gear(b);
        EXPECT_GE(top, 4);
        // Ratios must fall strictly from one gear to the next, as a higher gear turns the wheel
        // faster at the same engine speed.
        for (int g = 1; g <= top; g++)
            EXPECT_LT(b->gear_ratios[g], b->gear_ratios[g - 1]) << g;
        // top_gear stops at the first ratio that is not positive, so a positive one after a gap
        // would go unnoticed there. Ratios of 2, 1.5, 1.2, 1, 0.9, -1 pass with top gear 4.
        for (int g = top + 1; g < 6; g++)
            EXPECT_LE(b->gear_ratios[g], 0) << g;
        EXPECT_GT(b->primary_ratio, 1);
        EXPECT_GE(b->countershaft_teeth, 11);
        EXPECT_GT(b->rear_sprocket_teeth, b->countershaft_teeth);
        EXPECT_LT(b->shift_down_rpm, b->shift_up_rpm);
        EXPECT_LT(b->shift_up_rpm, b->rev_limit_rpm);
        for (int p = 0; p < torque_curve_points; p++) {
            float rpm = p * torque_curve_step_rpm;
            // A sample exactly at the rev limit belongs to the other branch: full-throttle torque
            // must be positive below the limit and zero or negative from the limit on.
            if (rpm < b->rev_limit_rpm) {
                EXPECT_LE(b->closed_torque[p], b->open_torque[p]) << rpm;
                EXPECT_GT(b->open_torque[p], 0) << rpm;
            } else {
                EXPECT_LE(b->open_torque[p], 0) << rpm;
            }
        }
        double mph = top_speed_mph(b);
        // Wide bounds on a figure that combines gearing, sprockets, wheel size and rev limit, so a
        // gross slip in one of them shows up even where the field has no check of its own.
        EXPECT_GT(mph, 60);
        EXPECT_LT(mph, 110);
    }
}

TEST(BikeTable, SharedValuesComeFromTheFirstRow)
{
    for (int i = 0; bike_info_table[i]; i++) {
        const bike_info* b = bike_info_table[i];
        SCOPED_TRACE(b->name);
        EXPECT_FLOAT_EQ(b->front_wheel.centre[2], 1.11f);
        EXPECT_FLOAT_EQ(b->front_wheel.torus_radius, 0.8333333f);
        EXPECT_FLOAT_EQ(b->rear_wheel.centre[1], 1.04f);
        EXPECT_FLOAT_EQ(b->rear_wheel.hub_mass, 0.3125f);
        EXPECT_FLOAT_EQ(b->frame_centre[1], 1.98f);
        EXPECT_FLOAT_EQ(b->swingarm_pivot[2], 4.17f);
        // This range runs downward: setting 0 stands for the larger value and setting 1 for the
        // smaller.
        EXPECT_FLOAT_EQ(b->fork_oil_range[0], 0.4166667f);
        EXPECT_FLOAT_EQ(b->fork_oil_range[1], 0.25f);
        EXPECT_FLOAT_EQ(b->shock_preload_range[1], 0.0275f);
        EXPECT_FLOAT_EQ(b->rider_centre[2], 4.12f);
        EXPECT_FLOAT_EQ(b->shoulders[0][0], -0.556f);
        EXPECT_FLOAT_EQ(b->shoulders[1][0], 0.556f);
        EXPECT_FLOAT_EQ(b->footpegs[1][2], 0.584f);
        EXPECT_FLOAT_EQ(b->limb_lengths[3], 1.701f);
        EXPECT_STREQ(b->frame_shape, "@generic_frame.shp");
        EXPECT_STREQ(b->rear_wheel_shape, "@rear_wheel.shp");
        EXPECT_STREQ(b->rider_shape, "@generic_rider.shp");
        EXPECT_STREQ(b->rider_plate_model, "@rider_plate.qm");
        ASSERT_NE(b->reference_pose, nullptr);
        // Compares addresses, not contents: the rows must point at one and the same pose. The null
        // assertion above protects the indexing below.
        EXPECT_EQ(b->reference_pose, bike_info_table[0]->reference_pose);
        EXPECT_FLOAT_EQ(b->reference_pose[4][1], -2.208f);
    }
}

TEST(BikeTable, AssetNamesFollowOneBasePerModel)
{
    std::set<std::string> bases;
    for (int i = 0; bike_info_table[i]; i++) {
        const bike_info* b = bike_info_table[i];
        std::string texture = b->bike_texture;
        ASSERT_EQ(texture.substr(texture.size() - 4), ".png");
        // Drops the first character and the four of the ending, five in all: "@crf450v2013.png"
        // has 16 characters, so 11 are kept, "crf450v2013".
        std::string base = texture.substr(1, texture.size() - 5);
        bases.insert(base);
        EXPECT_EQ(b->frame_model, "@" + base + "_frame.qm");
        EXPECT_EQ(b->fork_upper_model, "@" + base + "_fork_upper.qm");
        EXPECT_EQ(b->fork_lower_model, "@" + base + "_fork_lower.qm");
        EXPECT_EQ(b->swingarm_model, "@" + base + "_swingarm.qm");
        EXPECT_EQ(b->side_plates_model, "@" + base + "_side_plates.qm");
        EXPECT_EQ(b->front_plate_model, "@" + base + "_front_plate.qm");
    }
    // The 45 rows use only 30 different bases, since some models share their artwork; the next
    // line checks one such pair.
    EXPECT_EQ(bases.size(), 30u);
    EXPECT_STREQ(find_bike_info("rs50kx")->bike_texture, find_bike_info("kx125")->bike_texture);
    EXPECT_STREQ(bike_info_table[0]->frame_model, "@crf450v2013_frame.qm");
}

// Expected values for one bike; shock_spring_low is the first entry of shock_spring_range.
struct class_case {
    const char* name;
    float frame_mass, fork_rebound, shock_spring_low, engine_inertia, stiffness;
    float shift_down, shift_up, rev_limit, rider_mass;
};

// Samples rows from different classes. The yz125 and rm125 differ here only in rev limit, 12750
// against 13750, and the two rs50 rows repeat that difference, so a limit applied to the whole
// class would fail.
TEST(BikeTable, ClassValues)
{
    const class_case cases[] = {
        {"kx450f(2011)", 4.735f, 32, 2486.285f, 0.00885009765625f, 7500, 6000, 10500, 12000,
            5.46875f},
        {"crf250(2009)", 4.24f, 30, 2217.498f, 0.0048828125f, 7500, 8000, 12500, 13250, 4.6875f},
        {"cr250(2007)", 4.365625f, 30, 2083.104f, 0.0068359375f, 7500, 6000, 9000, 10500, 5.46875f},
        {"yz125", 3.65375f, 30, 1814.316f, 0.0048828125f, 7500, 9400, 12000, 12750, 4.6875f},
        {"rm125", 3.65375f, 30, 1814.316f, 0.0048828125f, 7500, 9400, 12000, 13750, 4.6875f},
        {"rs50yz", 3.34125f, 30, 1814.316f, 0.0011935763759538531f, 1200, 9400, 12000, 12750,
            4.6875f},
        {"rs50rm", 3.34125f, 30, 1814.316f, 0.0011935763759538531f, 1200, 9400, 12000, 13750,
            4.6875f},
        // The 350s carry the big bikes' values with an inertia of their own, whatever the class.
        {"350sxf(2013)", 4.735f, 32, 2486.285f, 0.0068359375f, 7500, 6000, 10500, 12000, 5.46875f},
        {"350sxf(2011)", 4.735f, 32, 2486.285f, 0.0068359375f, 7500, 6000, 10500, 12000, 5.46875f},
    };
    for (const class_case& c : cases) {
        SCOPED_TRACE(c.name);
        const bike_info* b = find_bike_info(c.name);
        ASSERT_NE(b, nullptr);
        EXPECT_FLOAT_EQ(b->frame_mass, c.frame_mass);
        EXPECT_FLOAT_EQ(b->fork_rebound_default, c.fork_rebound);
        EXPECT_FLOAT_EQ(b->shock_spring_range[0], c.shock_spring_low);
        EXPECT_FLOAT_EQ(b->engine_inertia, c.engine_inertia);
        EXPECT_FLOAT_EQ(b->drivetrain_stiffness, c.stiffness);
        EXPECT_FLOAT_EQ(b->shift_down_rpm, c.shift_down);
        EXPECT_FLOAT_EQ(b->shift_up_rpm, c.shift_up);
        EXPECT_FLOAT_EQ(b->rev_limit_rpm, c.rev_limit);
        EXPECT_FLOAT_EQ(b->rider_mass, c.rider_mass);
    }
}

// Spot checks on two rows. Whole numbers are compared exactly, since a float holds them without
// rounding, while fractions get the few units of rounding that EXPECT_FLOAT_EQ allows.
TEST(BikeTable, RowsGivenInFull)
{
    const bike_info* crf = bike_info_table[0];
    EXPECT_FLOAT_EQ(crf->primary_ratio, 2.7391304f);
    EXPECT_EQ(crf->countershaft_teeth, 13);
    EXPECT_EQ(crf->rear_sprocket_teeth, 48);
    EXPECT_FLOAT_EQ(crf->gear_ratios[4], 0.9090909f);
    EXPECT_EQ(crf->gear_ratios[5], -1);
    EXPECT_EQ(crf->closed_torque[3], 0);
    EXPECT_EQ(crf->closed_torque[4], -1);
    EXPECT_EQ(crf->closed_torque[49], -23);
    EXPECT_FLOAT_EQ(crf->open_torque[14], 31);
    // The curve steps from 0 to -10 between neighbouring samples, so an entry shifted by one place
    // fails here.
    EXPECT_EQ(crf->open_torque[24], 0);
    EXPECT_EQ(crf->open_torque[25], -10);
    EXPECT_EQ(crf->open_torque[49], -34);

    const bike_info* cr = find_bike_info("cr125");
    EXPECT_FLOAT_EQ(cr->gear_ratios[0], 2.3571429f);
    EXPECT_EQ(cr->rear_sprocket_teeth, 52);
    EXPECT_FLOAT_EQ(cr->closed_torque[14], -3.33f);
    EXPECT_EQ(cr->closed_torque[22], -10);
    EXPECT_EQ(cr->closed_torque[23], -10);
    EXPECT_EQ(cr->closed_torque[24], -11);
    EXPECT_EQ(cr->closed_torque[49], -23);
    EXPECT_FLOAT_EQ(cr->open_torque[20], 15.966f);
    EXPECT_FLOAT_EQ(cr->open_torque[25], 2.101f);
    EXPECT_EQ(cr->open_torque[27], 0);
    EXPECT_EQ(cr->open_torque[28], -1);
    EXPECT_EQ(cr->open_torque[49], -11);

    // Index 5 means six usable ratios, one more than the first bike has.
    EXPECT_EQ(top_gear(find_bike_info("250sxf(2013)")), 5);
    EXPECT_EQ(top_gear(find_bike_info("125sx")), 5);
}

// The lookup is case-sensitive and takes the whole name: a prefix such as "crf450" finds nothing,
// and neither does an empty name.
TEST(BikeTable, FindByExactName)
{
    EXPECT_EQ(find_bike_info("crf450(2013)"), bike_info_table[0]);
    EXPECT_EQ(find_bike_info("CRF450(2013)"), nullptr);
    EXPECT_EQ(find_bike_info("crf450"), nullptr);
    EXPECT_EQ(find_bike_info(""), nullptr);
    EXPECT_EQ(find_bike_info("rs50yz"), bike_info_table[44]);
}

// A setting from 0 to 1 blends between the two ends of a range. For the fork spring, 0.5 gives the
// mean of 376.3026 and 913.8778, about 645.09, which the factor turns into 0.48. Settings outside
// 0 to 1 are held at the nearer end, and NaN reads as the low end. Lengths are stored in feet and
// shown in millimetres, so an oil level of 0.4166667 becomes 127.
TEST(BikeTable, SetupReadouts)
{
    const bike_info* crf = bike_info_table[0];
    struct readout_case {
        float (*readout)(const bike_info*, float);
        float setting;
        float expected;
    };
    const readout_case cases[] = {
        {bike_info_fork_spring_rate, 0.5f, 0.48f},
        {bike_info_fork_spring_rate, -1, 376.3026f * 0.0007440819724087572f},
        {bike_info_fork_spring_rate, 2, 913.8778f * 0.0007440819724087572f},
        {bike_info_fork_preload, 1, 0.0833333f * 304.8f},
        {bike_info_fork_preload, -1, 0},
        {bike_info_fork_oil_level, 0, 0.4166667f * 304.8f},
        {bike_info_fork_oil_level, 2, 0.25f * 304.8f},
        {bike_info_shock_spring_rate, 0, 2486.285f * 0.0014881639448175144f},
        {bike_info_shock_spring_rate, 1, 5174.161f * 0.0014881639448175144f},
        {bike_info_shock_preload, 0.5f, 0.01375f * 304.8f},
        {bike_info_shock_preload, NAN, 0},
    };
    for (const readout_case& c : cases) {
        SCOPED_TRACE(c.setting);
        // The tolerance is absolute near zero and grows with the expected value, about 0.013 for
        // 127. A NaN result fails, because no comparison with it holds.
        EXPECT_NEAR(c.readout(crf, c.setting), c.expected, 1e-4f * (1 + std::fabs(c.expected)));
    }
    char shown[32];
    snprintf(shown, sizeof shown, "%.3f kg/mm", bike_info_fork_spring_rate(crf, 0.5f));
    EXPECT_STREQ(shown, "0.480 kg/mm");
    EXPECT_EQ(bike_info_countershaft_teeth(crf), 13);
    EXPECT_EQ(bike_info_rear_sprocket_teeth(find_bike_info("cr125")), 52);
}

} // namespace

// The 45 stock bike rows, built at compile time from what all rows share, what each engine class
// shares, and a short line per model (gearing, torque peak, asset base name).
#include "bike/bike_info.h"

#include <array>

namespace {

// The rider model's rest skeleton, the same for every bike.
constexpr float reference_pose[9][3] = {
    {-1.456f, 0.875f, 0.01f},
    {1.456f, 0.875f, 0.01f},
    {-0.556f, 0.875f, 0.01f},
    {0.556f, 0.875f, 0.01f},
    {-0.269f, -2.208f, 0.01f},
    {0.269f, -2.208f, 0.01f},
    {-0.269f, -0.88f, 0.01f},
    {0.269f, -0.88f, 0.01f},
    {0.0f, -0.88f, 0.01f},
};

// What make_row copies into each row whose model_entry points here, in the units of bike_info.
// Engine inertia and rev limit are defaults that an entry may replace; the rest cannot be changed
// for one model, so an edit here reaches all bikes that share the set.
struct class_values {
    float frame_mass;
    float fork_mass;
    float fork_spring_range[2];
    float fork_rebound_default;
    float swingarm_mass;
    float shock_spring_range[2];
    float shock_rebound_default;
    float engine_inertia;
    float drivetrain_stiffness;
    float drivetrain_damping;
    // Each set below keeps shift_down_rpm < shift_up_rpm < rev_limit_rpm, for example 6000, 10500
    // and 12000 for the 450f.
    float shift_down_rpm;
    float shift_up_rpm;
    float rev_limit_rpm;
    float rider_mass;
    // Not copied into the row. It only selects which closed curve and which open curve shape
    // make_row falls back on when the entry gives no points.
    bool two_stroke;
};

// Filled by position, in the field order of class_values. Nearly all fields are plain floats, so
// two swapped numbers would still compile.
constexpr class_values class_450f = {4.735f, 0.703125f, {376.3026f, 913.8778f}, 32, 0.5025f,
    {2486.285f, 5174.161f}, 650, 0.00885009765625f, 7500, 0.75f, 6000, 10500, 12000, 5.46875f,
    false};
constexpr class_values class_250f = {4.24f, 0.703125f, {335.9845f, 873.5597f}, 30, 0.504375f,
    {2217.498f, 4905.374f}, 600, 0.0048828125f, 7500, 0.75f, 8000, 12500, 13250, 4.6875f, false};
constexpr class_values class_250 = {4.365625f, 0.75375f, {322.5451f, 860.1203f}, 30, 0.589375f,
    {2083.104f, 4770.979f}, 600, 0.0068359375f, 7500, 0.75f, 6000, 9000, 10500, 5.46875f, true};
constexpr class_values class_125 = {3.65375f, 0.7396875f, {322.5451f, 860.1203f}, 30, 0.541875f,
    {1814.316f, 4502.192f}, 600, 0.0048828125f, 7500, 0.75f, 9400, 12000, 12750, 4.6875f, true};
// Shares its rider mass, shock range and shift speeds with class_125, but has about a quarter of
// its engine inertia and a much softer drivetrain: stiffness 1200 instead of 7500, with damping 1
// instead of 0.75.
constexpr class_values class_50 = {3.34125f, 0.7396875f, {309.1057f, 846.6809f}, 30, 0.541875f,
    {1814.316f, 4502.192f}, 600, 0.0011935763759538531f, 1200, 1, 9400, 12000, 12750, 4.6875f,
    true};

// The bike-specific file names of one asset base name b: "@" b "_frame.qm" and so on.
struct asset_names {
    const char* frame;
    const char* texture;
    const char* fork_upper;
    const char* fork_lower;
    const char* swingarm;
    const char* side_plates;
    const char* front_plate;
};

// Relies on the joining of adjacent string literals, so b has to be a literal and not a variable:
// ASSETS("cr125") yields "@cr125_frame.qm", "@cr125.png" and so on. The strings must stay in the
// field order of asset_names, as all of them have the same type and a swap would go unnoticed.
#define ASSETS(b)                                                                                  \
    asset_names                                                                                    \
    {                                                                                              \
        "@" b "_frame.qm", "@" b ".png", "@" b "_fork_upper.qm", "@" b "_fork_lower.qm",           \
            "@" b "_swingarm.qm", "@" b "_side_plates.qm", "@" b "_front_plate.qm"                 \
    }

constexpr asset_names crf450v2013 = ASSETS("crf450v2013");
constexpr asset_names kx450fv2013 = ASSETS("kx450fv2013");
constexpr asset_names rmz450v2013 = ASSETS("rmz450v2013");
constexpr asset_names yz450fv2013 = ASSETS("yz450fv2013");
constexpr asset_names crf450v2011 = ASSETS("crf450v2011");
constexpr asset_names kx450fv2011 = ASSETS("kx450fv2011");
constexpr asset_names rmz450v2011 = ASSETS("rmz450v2011");
constexpr asset_names yz450fv2011 = ASSETS("yz450fv2011");
// An identifier cannot start with a digit, so the number moves to the end here while the file
// names keep "450sxf". Both the 2011 and the 2013 rows use this set.
constexpr asset_names sxf450 = ASSETS("450sxf");
constexpr asset_names sxf350 = ASSETS("350sxf");
constexpr asset_names sx250v2012 = ASSETS("250sxv2012");
constexpr asset_names cr250v2007 = ASSETS("cr250v2007");
constexpr asset_names kx250v2006 = ASSETS("kx250v2006");
constexpr asset_names rm250v2008 = ASSETS("rm250v2008");
constexpr asset_names yz250v2012 = ASSETS("yz250v2012");
constexpr asset_names crf250v2013 = ASSETS("crf250v2013");
constexpr asset_names kx250fv2013 = ASSETS("kx250fv2013");
constexpr asset_names rmz250v2013 = ASSETS("rmz250v2013");
constexpr asset_names yz250fv2013 = ASSETS("yz250fv2013");
constexpr asset_names sxf250v2013 = ASSETS("250sxfv2013");
// The 2009 sets of this make and the next three also serve the 2008 and 2007 rows, so changing one
// of these base names changes several bikes.
constexpr asset_names crf250v2009 = ASSETS("crf250v2009");
constexpr asset_names kx250fv2009 = ASSETS("kx250fv2009");
constexpr asset_names rmz250v2009 = ASSETS("rmz250v2009");
constexpr asset_names yz250fv2009 = ASSETS("yz250fv2009");
constexpr asset_names sxf250v2009 = ASSETS("250sxfv2009");
// This set and those of the kx125, rm125 and yz125 are used twice, by the 125 and by the rs50 row
// of the same make.
constexpr asset_names cr125 = ASSETS("cr125");
constexpr asset_names kx125 = ASSETS("kx125");
constexpr asset_names rm125 = ASSETS("rm125");
constexpr asset_names yz125 = ASSETS("yz125");
constexpr asset_names sx125 = ASSETS("125sx");

#undef ASSETS

// The two rows whose curves are given point by point.
constexpr float crf450v2013_closed[torque_curve_points] = {2, 2, 1, 0, -1, -1, -2, -2, -3, -3, -4,
    -4, -5, -5, -6, -6, -7, -7, -8, -8, -9, -9, -10, -10, -11, -11, -12, -12, -13, -13, -14, -14,
    -15, -15, -16, -16, -17, -17, -18, -18, -19, -19, -20, -20, -21, -21, -22, -22, -23, -23};
// Peaks at 31 at point 14 (7000 rpm) and reaches 0 at point 24, which is the class rev limit of
// 12000 rpm. The tail of -10, -11 and so on is the pattern that open_torque_at follows for
// four-strokes.
constexpr float crf450v2013_open[torque_curve_points] = {5, 5, 5, 5, 5, 8, 11, 14.1f, 22.2f, 22.5f,
    25.8f, 29.3f, 30.2f, 30.7f, 31, 30.9f, 30.1f, 29.3f, 27.2f, 25.6f, 24.2f, 21.9f, 18.8f, 14.4f,
    0, -10, -11, -12, -13, -14, -15, -16, -17, -18, -19, -20, -21, -22, -23, -24, -25, -26, -27,
    -28, -29, -30, -31, -32, -33, -34};
// Also the closed curve of every two-stroke row without points of its own, so an edit here alters
// those bikes too. It brakes less than the four-stroke curve in the middle, -1.8 against -3 at
// 4000 rpm, and equals it from 11000 rpm on.
constexpr float cr125_closed[torque_curve_points] = {2, 2, 1, 0, -1, -1.2f, -1.4f, -1.6f, -1.8f, -2,
    -2.25f, -2.5f, -2.75f, -3, -3.33f, -3.67f, -4, -5, -6, -7, -8, -9, -10, -10, -11, -11, -12, -12,
    -13, -13, -14, -14, -15, -15, -16, -16, -17, -17, -18, -18, -19, -19, -20, -20, -21, -21, -22,
    -22, -23, -23};
// Peaks at 15.966 at point 20 (10000 rpm). The first zero is point 26, 13000 rpm, because the
// class limit of 12750 falls between two points. From there the drag grows by 1 every second
// point, as in open_torque_at.
constexpr float cr125_open[torque_curve_points] = {5, 5, 5, 5, 5, 5.7f, 6.4f, 7.2f, 7.9f, 8.6f,
    9.454f, 10.218f, 10.329f, 10.666f, 11.405f, 12.465f, 13.262f, 14.15f, 14.764f, 15.812f, 15.966f,
    15.906f, 15.756f, 15.117f, 12.736f, 2.101f, 0, 0, -1, -1, -2, -2, -3, -3, -4, -4, -5, -5, -6,
    -6, -7, -7, -8, -8, -9, -9, -10, -10, -11, -11};

// One model. A row with given curves names them; the others get curves shaped by peak torque and
// peak speed, ending at the rev limit.
struct model_entry {
    // The key find_bike_info compares, so it has to be unique: of two equal names only the first
    // row could be found.
    const char* name;
    // Only a label that is copied to the row; the numbers come from the values pointer. The two
    // can differ: 350sxf(2013) is labelled "250f" but takes its values from class_450f.
    const char* engine_class;
    const class_values* values;
    const asset_names* assets;
    float primary_ratio;
    float countershaft_teeth;
    float rear_sprocket_teeth;
    float gear_ratios[highest_gear + 1];
    // Peak torque and peak speed are read by open_torque_at alone, so the entries that bring their
    // own open curve leave both at 0.
    float peak_torque;
    float peak_rpm;
    // Null means a generated curve. make_row tests the closed and the open pointer separately; a
    // given array must hold torque_curve_points values.
    const float* closed_curve;
    const float* open_curve;
    float engine_inertia; // 0: the class value
    float rev_limit_rpm;  // 0: the class value
};

// Gear sets shared by the makes of a class (ratios of gears 0..5, -1 = none).
#define GEARS_450                                                                                  \
    {                                                                                              \
        1.8f, 1.4705882f, 1.2352941f, 1.05f, 0.9090909f, -1                                        \
    }
// These sets are macros because a brace initialiser cannot copy one array into an array member;
// each use pastes the six numbers into its entry.
#define GEARS_450_B                                                                                \
    {                                                                                              \
        1.7857143f, 1.4375f, 1.2105263f, 1.0454545f, 0.9130435f, -1                                \
    }
#define GEARS_450_SIX                                                                              \
    {                                                                                              \
        1.8666667f, 1.5f, 1.2631579f, 1.0909091f, 0.9545455f, 0.8421053f                           \
    }
#define GEARS_250F                                                                                 \
    {                                                                                              \
        2.1428571f, 1.75f, 1.4705882f, 1.2631579f, 1.0909091f, -1                                  \
    }
#define GEARS_250F_B                                                                               \
    {                                                                                              \
        2.0714286f, 1.7058824f, 1.4444444f, 1.2380952f, 1.0869565f, -1                             \
    }
// Equal to GEARS_250F in gears 0 to 4; only the last gear is added.
#define GEARS_250F_SIX                                                                             \
    {                                                                                              \
        2.1428571f, 1.75f, 1.4705882f, 1.2631579f, 1.0909091f, 0.96f                               \
    }
#define GEARS_250                                                                                  \
    {                                                                                              \
        2.0f, 1.6f, 1.3333333f, 1.15f, 1.0f, -1                                                    \
    }
#define GEARS_250_B                                                                                \
    {                                                                                              \
        1.9285714f, 1.5625f, 1.3125f, 1.1363636f, 0.9565217f, -1                                   \
    }
#define GEARS_125                                                                                  \
    {                                                                                              \
        2.3571429f, 1.8666667f, 1.5789474f, 1.2941176f, 1.1333333f, -1                             \
    }
#define GEARS_125_B                                                                                \
    {                                                                                              \
        2.3076923f, 1.8235294f, 1.55f, 1.3181818f, 1.1304348f, -1                                  \
    }
// Shares gears 0 to 2 with GEARS_125, then steps more closely to fit in a sixth ratio: 1.3529412,
// 1.1818182, 1.0434783 instead of 1.2941176, 1.1333333.
#define GEARS_125_SIX                                                                              \
    {                                                                                              \
        2.3571429f, 1.8666667f, 1.5789474f, 1.3529412f, 1.1818182f, 1.0434783f                     \
    }
#define GEARS_50                                                                                   \
    {                                                                                              \
        2.5f, 1.9f, 1.55f, 1.3f, 1.15f, -1                                                         \
    }

// The order here is the order of bike_info_table. The count must match bike_info_count: an extra
// entry does not fit the array, and a missing one leaves a zeroed entry whose null values pointer
// make_row would dereference, which also stops the build because the rows are constant
// expressions.
constexpr model_entry model_entries[bike_info_count] = {
    {"crf450(2013)", "450f", &class_450f, &crf450v2013, 2.7391304f, 13, 48, GEARS_450, 0, 0,
        crf450v2013_closed, crf450v2013_open, 0, 0},
    {"kx450f(2013)", "450f", &class_450f, &kx450fv2013, 2.6842105f, 13, 50, GEARS_450_B, 32.2f,
        7500, nullptr, nullptr, 0, 0},
    {"rmz450(2013)", "450f", &class_450f, &rmz450v2013, 2.7391304f, 13, 49, GEARS_450, 30.4f, 7000,
        nullptr, nullptr, 0, 0},
    {"yz450f(2013)", "450f", &class_450f, &yz450fv2013, 2.6842105f, 13, 49, GEARS_450_B, 31.6f,
        7250, nullptr, nullptr, 0, 0},
    {"450sxf(2013)", "450f", &class_450f, &sxf450, 2.7916667f, 13, 50, GEARS_450, 32.8f, 7750,
        nullptr, nullptr, 0, 0},
    {"350sxf(2013)", "250f", &class_450f, &sxf350, 3.0f, 13, 50, GEARS_250F_B, 25.4f, 8750, nullptr,
        nullptr, 0.0068359375f, 0},
    {"crf450(2011)", "450f", &class_450f, &crf450v2011, 2.7391304f, 13, 48, GEARS_450, 30.2f, 6750,
        nullptr, nullptr, 0, 0},
    {"kx450f(2011)", "450f", &class_450f, &kx450fv2011, 2.6842105f, 13, 50, GEARS_450_B, 31.4f,
        7250, nullptr, nullptr, 0, 0},
    {"rmz450(2011)", "450f", &class_450f, &rmz450v2011, 2.7391304f, 13, 49, GEARS_450, 29.8f, 7000,
        nullptr, nullptr, 0, 0},
    {"yz450f(2011)", "450f", &class_450f, &yz450fv2011, 2.6842105f, 13, 48, GEARS_450_B, 30.8f,
        7000, nullptr, nullptr, 0, 0},
    {"450sxf(2011)", "450f", &class_450f, &sxf450, 2.7916667f, 13, 50, GEARS_450, 32.0f, 7500,
        nullptr, nullptr, 0, 0},
    {"350sxf(2011)", "450f", &class_450f, &sxf350, 3.0f, 13, 50, GEARS_250F_B, 24.8f, 8500, nullptr,
        nullptr, 0.0068359375f, 0},
    {"250sx(2012)", "250", &class_250, &sx250v2012, 3.0f, 14, 50, GEARS_250_B, 27.6f, 7750, nullptr,
        nullptr, 0, 0},
    {"cr250(2007)", "250", &class_250, &cr250v2007, 3.0f, 13, 48, GEARS_250, 26.4f, 7500, nullptr,
        nullptr, 0, 0},
    {"kx250(2006)", "250", &class_250, &kx250v2006, 2.9411765f, 13, 49, GEARS_250_B, 26.0f, 7250,
        nullptr, nullptr, 0, 0},
    {"rm250(2008)", "250", &class_250, &rm250v2008, 3.0f, 13, 49, GEARS_250, 25.8f, 7500, nullptr,
        nullptr, 0, 0},
    {"yz250(2012)", "250", &class_250, &yz250v2012, 2.9411765f, 14, 50, GEARS_250, 26.8f, 7750,
        nullptr, nullptr, 0, 0},
    {"crf250(2013)", "250f", &class_250f, &crf250v2013, 3.3125f, 13, 49, GEARS_250F, 18.6f, 10500,
        nullptr, nullptr, 0, 0},
    {"kx250f(2013)", "250f", &class_250f, &kx250fv2013, 3.3529412f, 13, 50, GEARS_250F_B, 19.0f,
        10750, nullptr, nullptr, 0, 0},
    {"rmz250(2013)", "250f", &class_250f, &rmz250v2013, 3.3125f, 13, 49, GEARS_250F, 18.2f, 10250,
        nullptr, nullptr, 0, 0},
    {"yz250f(2013)", "250f", &class_250f, &yz250fv2013, 3.3529412f, 13, 48, GEARS_250F_B, 18.8f,
        10500, nullptr, nullptr, 0, 0},
    {"250sxf(2013)", "250f", &class_250f, &sxf250v2013, 3.3125f, 13, 51, GEARS_250F_SIX, 19.4f,
        11000, nullptr, nullptr, 0, 0},
    {"crf250(2009)", "250f", &class_250f, &crf250v2009, 3.3125f, 13, 49, GEARS_250F, 17.6f, 10250,
        nullptr, nullptr, 0, 0},
    {"kx250f(2009)", "250f", &class_250f, &kx250fv2009, 3.3529412f, 13, 50, GEARS_250F_B, 18.0f,
        10500, nullptr, nullptr, 0, 0},
    {"rmz250(2009)", "250f", &class_250f, &rmz250v2009, 3.3125f, 13, 49, GEARS_250F, 17.4f, 10000,
        nullptr, nullptr, 0, 0},
    {"yz250f(2009)", "250f", &class_250f, &yz250fv2009, 3.3529412f, 13, 48, GEARS_250F_B, 17.8f,
        10250, nullptr, nullptr, 0, 0},
    {"250sxf(2009)", "250f", &class_250f, &sxf250v2009, 3.3125f, 13, 50, GEARS_250F, 18.4f, 10750,
        nullptr, nullptr, 0, 0},
    {"crf250(2008)", "250f", &class_250f, &crf250v2009, 3.3125f, 13, 49, GEARS_250F, 17.2f, 10000,
        nullptr, nullptr, 0, 0},
    {"kx250f(2008)", "250f", &class_250f, &kx250fv2009, 3.3529412f, 13, 50, GEARS_250F_B, 17.6f,
        10250, nullptr, nullptr, 0, 0},
    {"rmz250(2008)", "250f", &class_250f, &rmz250v2009, 3.3125f, 13, 49, GEARS_250F, 17.0f, 9750,
        nullptr, nullptr, 0, 0},
    {"yz250f(2008)", "250f", &class_250f, &yz250fv2009, 3.3529412f, 13, 48, GEARS_250F_B, 17.4f,
        10000, nullptr, nullptr, 0, 0},
    {"cr125", "125", &class_125, &cr125, 3.15f, 13, 52, GEARS_125, 0, 0, cr125_closed, cr125_open,
        0, 0},
    {"kx125", "125", &class_125, &kx125, 3.1333333f, 13, 51, GEARS_125_B, 15.6f, 10250, nullptr,
        nullptr, 0, 0},
    {"rm125", "125", &class_125, &rm125, 3.15f, 13, 52, GEARS_125, 15.4f, 10750, nullptr, nullptr,
        0, 13750},
    {"yz125", "125", &class_125, &yz125, 3.1333333f, 13, 50, GEARS_125_B, 16.2f, 10000, nullptr,
        nullptr, 0, 0},
    {"125sx", "125", &class_125, &sx125, 3.15f, 13, 52, GEARS_125_SIX, 16.6f, 10500, nullptr,
        nullptr, 0, 0},
    {"crf250(2007)", "250f", &class_250f, &crf250v2009, 3.3125f, 13, 49, GEARS_250F, 16.8f, 9750,
        nullptr, nullptr, 0, 0},
    {"kx250f(2007)", "250f", &class_250f, &kx250fv2009, 3.3529412f, 13, 50, GEARS_250F_B, 17.2f,
        10000, nullptr, nullptr, 0, 0},
    {"rmz250(2007)", "250f", &class_250f, &rmz250v2009, 3.3125f, 13, 49, GEARS_250F, 16.6f, 9500,
        nullptr, nullptr, 0, 0},
    {"yz250f(2007)", "250f", &class_250f, &yz250fv2009, 3.3529412f, 13, 48, GEARS_250F_B, 17.0f,
        9750, nullptr, nullptr, 0, 0},
    {"yz250f_se(2006)", "250f", &class_250f, &yz250fv2009, 3.3529412f, 13, 49, GEARS_250F_B, 17.6f,
        10250, nullptr, nullptr, 0, 0},
    {"rs50cr", "50", &class_50, &cr125, 3.8f, 14, 48, GEARS_50, 6.8f, 10000, nullptr, nullptr, 0,
        0},
    {"rs50kx", "50", &class_50, &kx125, 3.8f, 14, 48, GEARS_50, 7.0f, 10250, nullptr, nullptr, 0,
        0},
    {"rs50rm", "50", &class_50, &rm125, 3.8f, 14, 48, GEARS_50, 6.6f, 10750, nullptr, nullptr, 0,
        13750},
    {"rs50yz", "50", &class_50, &yz125, 3.8f, 14, 48, GEARS_50, 7.2f, 10000, nullptr, nullptr, 0,
        0},
};

#undef GEARS_450
#undef GEARS_450_B
#undef GEARS_450_SIX
#undef GEARS_250F
#undef GEARS_250F_B
#undef GEARS_250F_SIX
#undef GEARS_250
#undef GEARS_250_B
#undef GEARS_125
#undef GEARS_125_B
#undef GEARS_125_SIX
#undef GEARS_50

// A plain loop, since the standard pow cannot be relied on in constant expressions. An n of 0 or
// less returns 1.
constexpr double power(double x, int n)
{
    double result = 1;
    for (int i = 0; i < n; i++)
        result *= x;
    return result;
}

// Engine braking with the throttle shut: four-strokes brake harder than two-strokes.
constexpr float closed_torque_at(int point, bool two_stroke)
{
    // point must lie in 0..torque_curve_points - 1; during the compile-time build an index outside
    // it is a compile error.
    return two_stroke ? cr125_closed[point] : crf450v2013_closed[point];
}

// Idle plateau to 2000 rpm, a rise to the peak, a fall to nothing at the rev limit, then the
// limiter's drag (never below the closed-throttle curve).
constexpr float open_torque_at(
    int point, const model_entry& model, float rev_limit, bool two_stroke)
{
    // The same plateau as in the two given open curves, whose points 0 to 4 are all 5.
    const double idle_torque = 5, idle_rpm = 2000;
    double rpm = point * double(torque_curve_step_rpm);
    // Tested first, so the code further down can count on rpm being below the limit.
    if (rpm >= rev_limit) {
        // Counts points from the first one at or above the limit; adding one less than the step
        // before dividing rounds up. A limit of 12000 gives 12499 / 500, cut to 24, and 12750
        // gives 13249 / 500, cut to 26, so past is 0 at 12000 and at 13000 rpm.
        int past = point - int((rev_limit + torque_curve_step_rpm - 1) / torque_curve_step_rpm);
        // The integer division makes two-stroke drag 0, 0, -1, -1, -2; four-strokes go 0, -10,
        // -11, -12. Both match the tails of the given curves.
        double drag = two_stroke ? -(past / 2) : past == 0 ? 0 : -9.0 - past;
        double closed = closed_torque_at(point, two_stroke);
        // The larger value is the weaker drag. With a four-stroke limit of 12000, point 25 has
        // drag -10 against a closed value of -11 and keeps -10, while point 29 has -14 against -13
        // and becomes -13.
        return float(drag > closed ? drag : closed);
    }
    if (rpm <= idle_rpm)
        return float(idle_torque);
    double peak = model.peak_torque;
    if (rpm <= model.peak_rpm) {
        // The divisor is positive here: rpm is above idle_rpm and not above the peak speed, so the
        // peak speed exceeds idle_rpm.
        double x = (rpm - idle_rpm) / (model.peak_rpm - idle_rpm);
        // Two-strokes climb in a straight line, four-strokes along a parabola that levels out at
        // the peak. Halfway up, x = 0.5, the rise is 0.5 or 0.75: yz125 makes 5 + 11.2 * 0.5 =
        // 10.6 at 6000 rpm, rmz450(2013) makes 5 + 25.4 * 0.75 = 24.05 at 4500 rpm.
        double rise = two_stroke ? x : 1 - (1 - x) * (1 - x);
        return float(idle_torque + (peak - idle_torque) * rise);
    }
    // Runs from 0 at the peak, where the fall joins the rise without a step, to just under 1 below
    // the limit. The divisor cannot be 0, as rpm lies between the two speeds.
    double y = (rpm - model.peak_rpm) / (rev_limit - model.peak_rpm);
    // The sixth power holds torque near the peak and drops it late. For rmz450(2013), 30.4 at 7000
    // rpm with a limit of 12000, y = 0.5 at 9500 rpm still gives 29.9, but y = 0.9 at 11500 rpm
    // gives 14.2.
    return float(peak * (1 - power(y, 6)));
}

// Merges three sources into one row: constants common to all bikes, the class set and the model's
// own entry. s must have non-null values and assets pointers. The strings and the pose are stored
// as pointers to static data, so copying a row is cheap and leaves nothing to free.
constexpr bike_info make_row(const model_entry& s)
{
    const class_values& c = *s.values;
    const asset_names& a = *s.assets;
    // The zeroing matters: fields not assigned below stay 0, among them the x of every centre-line
    // point and the lower ends of both preload ranges.
    bike_info row{};
    row.name = s.name;
    row.engine_class = s.engine_class;
    // The inner braces follow the field order of wheel_info. The wheel centres lie 6.0 - 1.11 =
    // 4.89 ft apart in z, so moving either one changes the wheelbase.
    row.front_wheel = {{0, 1.09f, 1.11f}, 0.8333333f, 0.3333333f, 0.40625f, 0.5f, 0.15625f};
    row.rear_wheel = {{0, 1.04f, 6.0f}, 0.75f, 0.3333333f, 0.46875f, 0.5f, 0.3125f};
    row.frame_centre[1] = 1.98f;
    row.frame_centre[2] = 3.6f;
    row.frame_mass = c.frame_mass;
    row.frame_box[0] = 0.8333333f;
    row.frame_box[1] = 1.6666667f;
    row.frame_box[2] = 1.6666667f;
    // Together with fork_lower_centre this sets the slope of the fork: 1.13 ft down and 0.57 ft
    // forward, about 27 degrees from the vertical. Move one without the other and that angle
    // changes.
    row.steering_head[1] = 2.9f;
    row.steering_head[2] = 2.16f;
    row.swingarm_centre[1] = 1.34f;
    row.swingarm_centre[2] = 4.99f;
    row.swingarm_pivot[1] = 1.58f;
    row.swingarm_pivot[2] = 4.17f;
    row.fork_lower_centre[1] = 1.77f;
    row.fork_lower_centre[2] = 1.59f;
    row.fork_leg_spacing = 0.8333333f;
    row.fork_length = 3;
    row.fork_mass = c.fork_mass;
    row.fork_spring_range[0] = c.fork_spring_range[0];
    row.fork_spring_range[1] = c.fork_spring_range[1];
    // Only the upper end is set, as the lower one stays 0 from the initialisation. Setting 1 reads
    // 25.4 mm in the menu.
    row.fork_preload_range[1] = 0.0833333f;
    // Deliberately falling: setting 0 is 0.4166667 ft (127 mm) and setting 1 is 0.25 ft (76.2 mm).
    // Code that reads this range must not assume that the first end is the smaller.
    row.fork_oil_range[0] = 0.4166667f;
    row.fork_oil_range[1] = 0.25f;
    row.fork_compression_default = 60;
    row.fork_rebound_default = c.fork_rebound_default;
    row.fork_travel = 1;
    row.swingarm_mass = c.swingarm_mass;
    row.shock_spring_range[0] = c.shock_spring_range[0];
    row.shock_spring_range[1] = c.shock_spring_range[1];
    row.shock_preload_range[1] = 0.0275f;
    row.shock_compression_default = 800;
    row.shock_rebound_default = c.shock_rebound_default;
    row.swingarm_travel = 0.55f;
    // Both ends hold the same ratio, so the leverage is the same at either end of the travel.
    row.shock_ratio_extended = 0.6153846f;
    row.shock_ratio_compressed = 0.6153846f;
    row.primary_ratio = s.primary_ratio;
    row.countershaft_teeth = s.countershaft_teeth;
    row.rear_sprocket_teeth = s.rear_sprocket_teeth;
    for (int g = 0; g <= highest_gear; g++)
        row.gear_ratios[g] = s.gear_ratios[g];
    // Only the 350sxf entries replace the inertia, with 0.0068359375 in place of the 450f's
    // 0.00885009765625. A zero or negative entry selects the class value.
    row.engine_inertia = s.engine_inertia > 0 ? s.engine_inertia : c.engine_inertia;
    row.drivetrain_stiffness = c.drivetrain_stiffness;
    row.drivetrain_damping = c.drivetrain_damping;
    row.shift_down_rpm = c.shift_down_rpm;
    row.shift_up_rpm = c.shift_up_rpm;
    // Must be settled before the curve loop, which passes row.rev_limit_rpm to open_torque_at. The
    // rm125 raises 12750 to 13750, so its generated curve falls more slowly past the peak and
    // first reaches zero at point 28, 14000 rpm.
    row.rev_limit_rpm = s.rev_limit_rpm > 0 ? s.rev_limit_rpm : c.rev_limit_rpm;
    for (int i = 0; i < torque_curve_points; i++) {
        row.closed_torque[i] =
            s.closed_curve ? s.closed_curve[i] : closed_torque_at(i, c.two_stroke);
        // Given points are copied unchanged, without the shaping or the closed-curve floor of
        // open_torque_at. Editing peak torque or peak speed therefore has no effect on such a row.
        row.open_torque[i] =
            s.open_curve ? s.open_curve[i] : open_torque_at(i, s, row.rev_limit_rpm, c.two_stroke);
    }
    // Points up and backwards in equal parts and is not a unit vector: its length is about 0.118.
    row.rider_slide_direction[1] = 0.0833333f;
    row.rider_slide_direction[2] = 0.0833333f;
    row.rider_centre[1] = 4.5f;
    row.rider_centre[2] = 4.12f;
    row.rider_slide_range[0] = -0.6666667f;
    row.rider_slide_range[1] = 0.5f;
    row.rider_mass = c.rider_mass;
    // Only the names taken from a vary between bikes; the literal names in this block are the same
    // in every row, so a change to one of them affects all bikes.
    row.frame_model = a.frame;
    row.frame_shape = "@generic_frame.shp";
    row.bike_texture = a.texture;
    row.fork_upper_model = a.fork_upper;
    row.fork_upper_shape = "@generic_fork_upper.shp";
    row.fork_lower_model = a.fork_lower;
    row.fork_lower_shape = "@generic_fork_lower.shp";
    row.swingarm_model = a.swingarm;
    row.swingarm_shape = "@generic_swingarm.shp";
    row.front_wheel_model = "@front_wheel.qm";
    row.front_wheel_shape = "@front_wheel.shp";
    row.rear_wheel_model = "@rear_wheel.qm";
    row.rear_wheel_shape = "@rear_wheel.shp";
    row.wheel_texture = "@wheels.png";
    row.rider_head_model = "@rider_head.qm";
    row.helmet_texture = "@rider_head.png";
    row.rider_body_model = "@rider_body.qm";
    row.rider_body_fp_model = "@rider_body_fp.qm";
    row.rider_shape = "@generic_rider.shp";
    row.rider_texture = "@rider_body.png";
    row.side_plates_model = a.side_plates;
    row.front_plate_model = a.front_plate;
    row.rider_plate_model = "@rider_plate.qm";
    row.head_point[1] = 0.808383f;
    row.head_point[2] = -0.943369f;
    // Side 0 is the left, with negative x, and side 1 the right; only x is mirrored. The shoulder
    // and hip offsets of 0.556 and 0.269 are also the x values of those joints in reference_pose,
    // so the two belong together.
    for (int side = 0; side < 2; side++) {
        float sign = side == 0 ? -1.0f : 1.0f;
        row.shoulders[side][0] = sign * 0.556f;
        row.shoulders[side][1] = 0.580375f;
        row.shoulders[side][2] = -0.654514f;
        row.hips[side][0] = sign * 0.269f;
        row.hips[side][1] = -0.570887f;
        row.hips[side][2] = 0.670607f;
        row.grips[side][0] = sign * 1.097f;
        row.grips[side][1] = 1.145f;
        row.grips[side][2] = 0.753f;
        row.footpegs[side][0] = sign * 0.6f;
        row.footpegs[side][1] = -0.557f;
        row.footpegs[side][2] = 0.584f;
    }
    // Entries 0 and 2 equal spans of reference_pose: 1.456 - 0.556 = 0.9 between its points 0 and
    // 2, and 2.208 - 0.88 = 1.328 between points 4 and 6. Changing the pose means checking these
    // lengths.
    row.limb_lengths[0] = 0.9f;
    row.limb_lengths[1] = 1.15f;
    row.limb_lengths[2] = 1.328f;
    row.limb_lengths[3] = 1.701f;
    row.reference_pose = reference_pose;
    return row;
}

// Keeps the order of model_entries, so row i always belongs to entry i.
constexpr std::array<bike_info, bike_info_count> build_rows()
{
    std::array<bike_info, bike_info_count> rows{};
    for (int i = 0; i < bike_info_count; i++)
        rows[i] = make_row(model_entries[i]);
    return rows;
}

// Being constexpr, the rows are finished before any code runs, and static initialisers elsewhere
// can read them in any order. It also turns an invalid entry, such as a null assets pointer, into
// a build error.
constexpr std::array<bike_info, bike_info_count> bike_rows = build_rows();

// One element longer than the rows, for the terminating null. It takes the addresses of bike_rows,
// which are constants only because that array has static storage.
constexpr std::array<const bike_info*, bike_info_count + 1> list_rows()
{
    std::array<const bike_info*, bike_info_count + 1> list{};
    for (int i = 0; i < bike_info_count; i++)
        list[i] = &bike_rows[i];
    // The end mark that find_bike_info's loop stops at; without it the search for an unknown name
    // would run off the array.
    list[bike_info_count] = nullptr;
    return list;
}

constexpr std::array<const bike_info*, bike_info_count + 1> row_list = list_rows();

} // namespace

// A const object at namespace scope would normally be private to its source file; the extern
// declaration in bike_info.h gives it external linkage, so that include has to stay. It points
// into row_list, which lasts as long as the program.
const bike_info* const* const bike_info_table = row_list.data();

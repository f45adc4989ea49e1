// Rider info texts: written from the bike setup's settings in the full form or, when that does
// not fit, the short one; read back part by part into a slot's row.
#include <gtest/gtest.h>

#include <string>

#include "race/bike_setup.h"
#include "race/net_client.h"
#include "race/rider_info.h"
#include "race/setup_settings.h"
#include "support/data_folders_fixture.h"

namespace {

struct rider_info_test : testing::Test {
    void TearDown() override
    {
        for (remote_rider_row& row : remote_rider_tables)
            row = {};
    }
};

TEST_F(rider_info_test, is_written_from_the_setup_in_the_full_form_when_it_fits)
{
    test_folders folders = use_test_folders();
    for (const char* name :
        {"kx250f-green.png", "rider_body-red.png", "rider_head-blue.png", "wheels-gold.png"})
        write_test_file(folders.data + name, "x");
    read_setup_key("bike", "kx250f(2008)");
    list_graphics_variants();
    for (auto [key, value] :
        {std::pair{"bike_texture", "green"}, {"rider_texture", "red"}, {"head_texture", "blue"},
            {"wheel_texture", "gold"}, {"number", "12"}, {"name", "Mo Shaw"}})
        read_setup_key(key, value);
    const std::string full = "kx250f(2008)|@rider_body-red.png|@kx250f-green.png|"
                             "@wheels-gold.png|@rider_head-blue.png\n12\nMo Shaw";
    char buffer[max_rider_info + 1];
    EXPECT_EQ(format_rider_info(buffer, sizeof buffer), int(full.size()));
    EXPECT_EQ(buffer, full);
    EXPECT_EQ(format_rider_info(buffer, int(full.size()) + 1), int(full.size()));
    // One byte short: the short form.
    EXPECT_EQ(format_rider_info(buffer, int(full.size())), 23);
    EXPECT_STREQ(buffer, "kx250f(2008)\n12\nMo Shaw");
    EXPECT_EQ(format_rider_info(buffer, 10), 9);
    EXPECT_STREQ(buffer, "kx250f(20");

    // Default graphics are empty parts.
    read_setup_key("bike_texture", "default");
    format_rider_info(buffer, sizeof buffer);
    EXPECT_EQ(std::string(buffer).substr(0, 34), "kx250f(2008)|@rider_body-red.png||");
}

TEST_F(rider_info_test, parts_present_replace_the_row_and_absent_ones_keep_it)
{
    remote_rider_row& row = remote_rider_tables[9];
    struct Case {
        const char* text;
        const char* bike;
        const char* rider;
        const char* bike_texture;
        const char* wheel;
        const char* head;
        const char* number;
        const char* name;
    };
    // Each case starts from the row the one before left.
    const Case cases[] = {
        {"rm125|r|b|w|h\n123\nAnn", "rm125", "r", "b", "w", "h", "123", "Ann"},
        {"cr125\n45\nBo", "cr125", "r", "b", "w", "h", "45", "Bo"},
        {"yz125|r2\n4567\nCy\nmore", "yz125", "r2", "b", "w", "h", "456", "Cy"},
        {"kx125|1|2|3|4|ignored|and this", "kx125", "1", "2", "3", "4", "456", "Cy"},
        // Empty textures are the default, as a sender's own default goes over the wire.
        {"kx125||||\n\n", "kx125", nullptr, nullptr, nullptr, nullptr, "", ""},
        {"", "", nullptr, nullptr, nullptr, nullptr, "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        parse_rider_info(9, c.text);
        EXPECT_STREQ(row.bike, c.bike);
        EXPECT_STREQ(row.rider_texture, c.rider);
        EXPECT_STREQ(row.bike_texture, c.bike_texture);
        EXPECT_STREQ(row.wheel_texture, c.wheel);
        EXPECT_STREQ(row.head_texture, c.head);
        EXPECT_STREQ(row.number, c.number);
        EXPECT_STREQ(row.name, c.name);
    }
    parse_rider_info(160, "rm125\n1\nNobody");
    parse_rider_info(-1, "rm125\n1\nNobody");
}

} // namespace

// Which riders the camera view's running order lists.
#include <gtest/gtest.h>

#include "presentation/camera_view.h"
#include "race/net_client.h"
#include "support/race_field.h"

namespace {

// Fills three rider slots and checks which of them ticker_entries writes out, and in which order.
// While no results are written the list follows the race order, less the local human when a socket
// is open without a racing slot; with results_written set it follows results_list.
TEST(ticker_entries_test, TheResultsOnceWrittenAndNoLocalRidersWhileSpectating)
{
    race_field field;
    field.ride(0, slot_local_human, "1", {100});
    field.ride(1, slot_history_driven, "2", {90});
    field.ride(2, slot_robot, "3", {80});
    field.order({2, 1, 0});
    race_order_entry listed[rider_slot_count];
    struct {
        int socket, racing_slot;
        std::vector<int> slots;
    } cases[] = {
        {-1, no_slot, {2, 1, 0}}, // offline
        {4, 0, {2, 1, 0}},        // online, racing
        {4, no_slot, {2, 1}},     // online, watching without a racing slot
    };
    for (auto& c : cases) {
        net_client.socket = c.socket;
        net_client.racing_slot = c.racing_slot;
        int n = ticker_entries(listed);
        std::vector<int> slots;
        for (int i = 0; i < n; i++)
            slots.push_back(listed[i].slot);
        EXPECT_EQ(slots, c.slots) << c.socket << " " << c.racing_slot;
    }
    // Back offline, so the spectator's filter from the last case can't thin out the results.
    net_client = {-1, no_slot, no_slot};
    results_written = 1;
    // Slot 1 leads here, while the race order starts with slot 2, so the first entry tells the two
    // sources apart.
    results_list[0] = {1, 1, 90};
    results_list[1] = {0, 1, 100};
    results_list[2] = {2, 1, 200};
    ASSERT_EQ(ticker_entries(listed), 3);
    EXPECT_EQ(listed[0].slot, 1);
    EXPECT_EQ(listed[2].slot, 2);
}

} // namespace

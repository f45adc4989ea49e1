// The network client against the tests' race server, one scripted exchange at a time.
#include <gtest/gtest.h>

#include "race/net_client.h"
#include "race/net_receive.h"
#include "race/net_reliable.h"
#include "support/net_fixture.h"

namespace {

TEST_F(net_client_test, joins_a_server_and_races)
{
    start_server();
    bool ok = run_until_state(client_racing);
    auto lines = new_console_lines();
    for (auto& l : lines) printf("%s|\n", l.c_str());
    ASSERT_TRUE(ok);
    EXPECT_EQ(net_client.client_slot, 1);
}

} // namespace

// The bike links with the folders below it only: a rider made, stepped and freed.
#include "bike/rider_state.h"
#include "bike/rider_step.h"

int main()
{
    // Taken, not called: the link resolves them and everything the library's files refer to.
    auto* volatile create = &create_rider_state;
    auto* volatile step = &step_rider;
    auto* volatile release = &free_rider_state;
    return !(create && step && release);
}

// The constant table of robot personalities and choosing one by name.
#include "bike/personality.h"

#include "bike/rider_state.h"
#include "platform/log.h"

#include <cstring>

// Matches a name to a row and stores the row's index in the rider, so reordering rows changes
// which personality is the fallback.
const personality personality_table[personality_count] = {
    {"empty", 0, 0, 0.0f, 0.0f, 0.0f},
    {"alder", 0, 0, 1.0f, 0.2f, 0.4f},
    {"birch", 2, 1, 10.0f, 0.2f, 0.4f},
    {"cedar", 1, 0, 10.0f, 0.0f, 0.1f},
    {"tester", 3, 3, 1.0f, 0.2f, 0.4f},
};

void set_personality(rider_state* rider, const char* name)
{
    // Starting at 1 means "empty" is not matched: it is logged and gives row 1, "alder".
    for (int i = 1; i < personality_count; i++) {
        if (strcmp(personality_table[i].name, name) == 0) {
            rider->personality_index = i;
            return;
        }
    }
    log_printf("auto pilot personality '%s' not found\n", name);
    rider->personality_index = 1;
}

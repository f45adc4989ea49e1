// The setters of the setting records.
#include "race/setting_records.h"

#include <cstring>

int set_choice_by_name(choice_widget* choice, const char* text)
{
    if (!text || !choice->names)
        return 0;
    for (int i = 0; i < choice->count; i++) {
        if (choice->names[i] && strcmp(choice->names[i], text) == 0) {
            choice->current = i;
            return 1;
        }
    }
    return 0;
}

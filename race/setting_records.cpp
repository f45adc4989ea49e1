// The setters of the setting records.
#include "race/setting_records.h"

#include "resources/number_text.h"
#include "terrain/clamp.h"

#include <cstring>

// Puts new values into the menu records: a choice or slider keeps its old value when the text does
// not fit, while a text field takes as much as it has room for.
const char* const no_yes_names[2] = {"No", "Yes"};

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

double slider_value_in_range(const slider_widget* slider, double value)
{
    // The bounds are narrowed like the value, so a limit with no exact float form still equals
    // itself.
    float v = float(value), low = float(slider->min), high = float(slider->max);
    return clamp_keeping_nan(v, low, high);
}

int set_slider_from_string(slider_widget* slider, const char* text)
{
    float value;
    if (!read_finite_float(text, &value))
        return 0;
    slider->value = slider_value_in_range(slider, value);
    return 1;
}

int set_text_field(text_field_widget* field, const char* text)
{
    // length is at most capacity, so the memset below clears at least the terminator at
    // buffer[capacity].
    size_t length = strnlen(text, size_t(field->capacity));
    memcpy(field->buffer, text, length);
    // Typing in overwrite mode appends over these zeros.
    memset(field->buffer + length, 0, size_t(field->capacity) + 1 - length);
    return 1;
}

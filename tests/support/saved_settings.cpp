// Saving and putting back the settings records.
#include "support/saved_settings.h"

#include <cstring>

#include "race/bike_setup.h"
#include "race/config_file.h"
#include "race/setting_values.h"

namespace {

// Copies the settings out of the live records on construction and writes them back into the same
// records on destruction. The constructor walks both key tables; record_size tells it how many
// bytes to take for kinds kept as raw bytes, while text fields are kept as text with their cursor
// state. The snapshot holds pointers to the table entries, so those and their records must outlive
// it.
size_t record_size(setting_kind kind)
{
    switch (kind) {
    case setting_int:
        return sizeof(int);
    case setting_choice:
        return sizeof(choice_widget);
    case setting_slider:
        return sizeof(slider_widget);
    case setting_binding:
        return sizeof(key_binding);
    case setting_text:
    case setting_special:
        break;
    }
    return 0;
}

} // namespace

saved_settings::saved_settings()
{
    // Each table ends at an entry whose key is null.
    for (const setting_key* table : {config_keys, setup_keys})
        for (const setting_key* key = table; key->key; key++) {
            if (!key->record)
                continue;
            saved_record saved = {key, {}, 0, 0};
            if (key->kind == setting_text) {
                auto* field = static_cast<text_field_widget*>(key->record);
                saved.bytes = field->buffer;
                saved.cursor = field->cursor;
                saved.insert = field->insert;
            } else {
                // The length is passed explicitly, so zero bytes inside a record survive in the
                // string. A special setting has size 0: it is listed, but nothing is copied either
                // way.
                saved.bytes.assign(static_cast<const char*>(key->record), record_size(key->kind));
            }
            records.push_back(saved);
        }
    gates = gate_choices;
    for (int n = 0; n < server_history_count; n++)
        memcpy(history[n].data(), server_name_history[n], server_history_size);
    track = track_choice;
    // Just the pointer is kept, so the name it points to must still exist when the snapshot goes.
    track_name = configured_track_name;
}

saved_settings::~saved_settings()
{
    for (const saved_record& saved : records) {
        if (saved.key->kind == setting_text) {
            auto* field = static_cast<text_field_widget*>(saved.key->record);
            set_text_field(field, saved.bytes.c_str());
            // Cursor and insert are written after the text, so they win over whatever
            // set_text_field leaves there.
            field->cursor = saved.cursor;
            field->insert = saved.insert;
        } else {
            memcpy(saved.key->record, saved.bytes.data(), saved.bytes.size());
        }
    }
    gate_choices = gates;
    for (int n = 0; n < server_history_count; n++)
        memcpy(server_name_history[n], history[n].data(), server_history_size);
    track_choice = track;
    configured_track_name = track_name;
}

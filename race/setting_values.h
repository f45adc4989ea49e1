// Settings as text: files of key=value lines (the configuration, bike setup files), each key
// naming one setting record and the kind of text its value is. The configuration and the bike
// setup share the line reader and the reading and writing of each kind.
#pragma once
#include "race/setting_records.h"

struct stream;
struct whole_file;

enum setting_kind {
    setting_int,     // "%d", saturating
    setting_choice,  // an entry name, exactly
    setting_slider,  // "%f", finite, clamped to the range
    setting_text,    // cut at the field's capacity
    setting_binding, // "(k)" and a key name, or "(offset,scale)" and an axis name
    setting_special, // no plain form: the owner of the table reads and writes it
};

struct setting_key {
    const char* key;
    setting_kind kind;
    void* record; // int, choice_widget, slider_widget, text_field_widget or key_binding
    int special;  // not 0: the owner of the table reads it its own way
};

// Table rows of the plain kinds.
constexpr setting_key int_key(const char* key, int* value) { return {key, setting_int, value, 0}; }
constexpr setting_key choice_key(const char* key, choice_widget* choice)
{
    return {key, setting_choice, choice, 0};
}
constexpr setting_key slider_key(const char* key, slider_widget* slider)
{
    return {key, setting_slider, slider, 0};
}
constexpr setting_key text_key(const char* key, text_field_widget* field)
{
    return {key, setting_text, field, 0};
}
constexpr setting_key binding_key(const char* key, key_binding* binding)
{
    return {key, setting_binding, binding, 0};
}

// The longest line a settings file may hold; a longer one is skipped whole.
constexpr int max_setting_line = 1023;

// Every line of the stream that holds "=": take gets the text before the first "=" and the text
// after it without its trailing CRs and LFs. Lines without "=" and lines over max_setting_line
// characters are skipped.
void read_setting_lines(stream* in, void (*take)(const char* key, const char* value));
// The first key of the table (ended by a null key) equal to key, or null.
const setting_key* find_setting_key(const setting_key* table, const char* key);
// Reads value into a record of the five plain kinds; a value it cannot read changes nothing.
void read_setting_value(const setting_key* key, const char* value);
// Writes key=value for a record of the five plain kinds (an unbound binding writes nothing).
void write_setting_line(whole_file* file, const setting_key* key);
// Fills the binding from its configuration text: its names, offset and scale set afresh, the
// key code and axis handle cleared (start-up looks them up). Always 1.
int parse_axis_pair(key_binding* binding, const char* value);

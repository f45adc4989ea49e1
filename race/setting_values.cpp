// Reading key=value lines and the values of the plain setting kinds.
#include "race/setting_values.h"

#include "resources/intern.h"
#include "resources/number_text.h"
#include "resources/stream.h"
#include "resources/whole_file.h"

#include <cstring>

namespace {

// "(%f,%f)" from the start of text, finite numbers only.
int read_axis_numbers(const char* text, float* offset, float* scale)
{
    const char* end;
    // The tests run in this order because end is meaningful only after the first number was read.
    // In "(0.5,-1)" it points at the comma, and the scale is read from the character after it.
    if (*text != '(' || !read_finite_float(text + 1, offset, &end) || *end != ',')
        return 0;
    return read_finite_float(end + 1, scale);
}

} // namespace

void read_setting_lines(stream* in, void (*take)(const char* key, const char* value))
{
    // One byte more than the limit, for the terminator stored at line[length] when length is 1023.
    char line[max_setting_line + 1];
    int length = 0, too_long = 0;
    for (;;) {
        int c = stream_getc(in);
        // An overlong line is still consumed up to its newline; stopping early would make its tail
        // look like a line of its own.
        if (c >= 0 && c != '\n') {
            if (length < max_setting_line)
                line[length++] = char(c);
            else
                too_long = 1;
            continue;
        }
        // Data ending right after a newline leaves nothing to handle, but a last line without a
        // newline still goes through the split below.
        if (c < 0 && length == 0 && !too_long)
            return;
        line[length] = 0;
        // The first "=" splits the line, so a value may itself contain "=".
        char* equals = too_long ? nullptr : strchr(line, '=');
        if (equals) {
            *equals = 0;
            char* value = equals + 1;
            // The newline was never stored, so this strips the carriage return of CRLF files; with
            // it, "Yes" would match no choice name.
            size_t n = strlen(value);
            while (n > 0 && (value[n - 1] == '\r' || value[n - 1] == '\n'))
                value[--n] = 0;
            // Both pointers lead into line, which the next line overwrites, so take must not keep
            // them.
            take(line, value);
        }
        if (c < 0)
            return;
        length = 0;
        too_long = 0;
    }
}

const setting_key* find_setting_key(const setting_key* table, const char* key)
{
    for (; table->key; table++)
        if (strcmp(table->key, key) == 0)
            return table;
    return nullptr;
}

void read_setting_value(const setting_key* key, const char* value)
{
    // The kind alone decides the cast of record, so a row must pair the two correctly, as the
    // int_key to binding_key helpers do.
    switch (key->kind) {
    case setting_int:
        read_saturating_int(value, static_cast<int*>(key->record));
        break;
    case setting_choice:
        set_choice_by_name(static_cast<choice_widget*>(key->record), value);
        break;
    case setting_slider:
        set_slider_from_string(static_cast<slider_widget*>(key->record), value);
        break;
    case setting_text:
        set_text_field(static_cast<text_field_widget*>(key->record), value);
        break;
    case setting_binding:
        parse_axis_pair(static_cast<key_binding*>(key->record), value);
        break;
    case setting_special:
        break;
    }
}

void write_setting_line(whole_file* file, const setting_key* key)
{
    switch (key->kind) {
    case setting_int:
        whole_file_printf(file, "%s=%d\n", key->key, *static_cast<const int*>(key->record));
        break;
    case setting_choice: {
        const auto* choice = static_cast<const choice_widget*>(key->record);
        // A choice whose list is not built yet, or whose index lies outside it, writes no line.
        if (choice->names && choice->current >= 0 && choice->current < choice->count)
            whole_file_printf(file, "%s=%s\n", key->key, choice->names[choice->current]);
        break;
    }
    case setting_slider:
        // "%f" writes six decimals: 0.03125 becomes 0.031250, while finer digits are lost.
        whole_file_printf(
            file, "%s=%f\n", key->key, static_cast<const slider_widget*>(key->record)->value);
        break;
    case setting_text:
        whole_file_printf(
            file, "%s=%s\n", key->key, static_cast<const text_field_widget*>(key->record)->buffer);
        break;
    case setting_binding: {
        const auto* binding = static_cast<const key_binding*>(key->record);
        // The "(k)" prefix marks a key name, so one that starts with "(" is not mistaken for an
        // axis pair on reading.
        if (binding->key_name)
            whole_file_printf(file, "%s=(k)%s\n", key->key, binding->key_name);
        else if (binding->axis_name)
            whole_file_printf(file, "%s=(%f,%f)%s\n", key->key, binding->axis_offset,
                binding->axis_scale, binding->axis_name);
        break;
    }
    case setting_special:
        break;
    }
}

int parse_axis_pair(key_binding* binding, const char* value)
{
    while (*value == ' ' || (*value >= '\t' && *value <= '\r'))
        value++;
    // Clearing both names first keeps a binding from holding a key and an axis at once; label and
    // default_key stay.
    binding->key_name = nullptr;
    binding->key_code = 0;
    binding->axis_name = nullptr;
    binding->axis = nullptr;
    binding->axis_offset = 0;
    binding->axis_scale = 1;
    const char* close = value[0] == '(' ? strchr(value, ')') : nullptr;
    // Read into locals so that a pair whose second number fails leaves the record at offset 0 and
    // scale 1.
    float offset, scale;
    if (close && read_axis_numbers(value, &offset, &scale)) {
        binding->axis_offset = offset;
        binding->axis_scale = scale;
        binding->axis_name = intern_name(close + 1);
        return 1;
    }
    // Text without the prefix is taken whole as a key name, so "x" and "(k)x" bind the same key.
    if (strncmp(value, "(k)", 3) == 0)
        value += 3;
    binding->key_name = intern_name(value);
    return 1;
}

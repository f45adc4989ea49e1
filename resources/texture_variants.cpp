// Listing texture variants from the file index.
#include "resources/texture_variants.h"

#include "platform/growable_array.h"
#include "platform/memory.h"
#include "resources/file_index.h"
#include "resources/intern.h"

#include <cstring>
#include <string>

namespace {

// Builds the list of choices from the index of data files. Each name must pass two tests, a plain
// PNG ending and a base name that starts with the prefix, and is then appended to both arrays in
// step, so that an index means the same choice in either. The default choice goes in first and is
// there even without an index.
int ends_with(const char* text, const char* ending)
{
    size_t length = strlen(text);
    size_t ending_length = strlen(ending);
    return length >= ending_length && strcmp(text + length - ending_length, ending) == 0;
}

// The length of the ".png" or ".png.scram" ending of a variant file, 0 for any other file.
size_t variant_ending_length(const char* name)
{
    if (ends_with(name, ".png"))
        return ends_with(name, "_norm.png") || ends_with(name, "_spec.png") ? 0 : strlen(".png");
    if (ends_with(name, ".png.scram"))
        return ends_with(name, "_norm.png.scram") || ends_with(name, "_spec.png.scram")
            ? 0
            : strlen(".png.scram");
    return 0;
}

// The array stores the pointer and not the characters, so text has to outlive the array's use of
// it: a literal, null or an interned name.
void append_text(growable_array* array, const char* text)
{
    if (!array_append(array, &text))
        fail_out_of_memory();
}

} // namespace

void list_texture_variants(growable_array* file_names, growable_array* labels, const char* prefix)
{
    if (!file_names->items)
        init_growable_array(file_names, sizeof(const char*));
    if (!labels->items)
        init_growable_array(labels, sizeof(const char*));
    // Only the counts are reset, so arrays filled by an earlier call are used again.
    file_names->count = 0;
    labels->count = 0;
    append_text(file_names, nullptr);
    append_text(labels, "default");

    const char* const* names = list_data_files();
    if (!names)
        return;
    size_t prefix_length = strlen(prefix);
    for (; *names; names++) {
        const char* name = *names;
        size_t ending = variant_ending_length(name);
        if (!ending)
            continue;
        const char* slash = strrchr(name, '/');
        const char* base = slash ? slash + 1 : name;
        if (strncmp(base, prefix, prefix_length) != 0)
            continue;
        std::string file = std::string("@") + name;
        // The name is listed without ".scram", so a choice reads "@.../name.png" whichever form
        // the index holds.
        if (ends_with(name, ".scram"))
            file.resize(file.size() - strlen(".scram"));
        // A prefix that reaches into the ending leaves an empty label.
        size_t base_length = strlen(base);
        // With prefix "bike_", "bike_red.png" gives 12 - 5 - 4 = 3 letters, "red". The comparison
        // comes first because the subtraction is unsigned and would wrap.
        size_t label_length =
            base_length >= prefix_length + ending ? base_length - prefix_length - ending : 0;
        std::string label(base + prefix_length, label_length);
        append_text(file_names, intern_name(file.c_str()));
        append_text(labels, intern_name(label.c_str()));
    }
}

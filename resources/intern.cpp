// Intern table: a linear list of heap copies, searched in insertion order.
#include "resources/intern.h"

#include "platform/growable_array.h"
#include "platform/memory.h"

#include <cstdlib>
#include <cstring>

namespace {
growable_array interned = {};
}

const char* intern_name(const char* text)
{
    if (!interned.items)
        init_growable_array(&interned, sizeof(char*));
    char** names = static_cast<char**>(interned.items);
    for (int i = 0; i < interned.count; i++) {
        if (strcmp(names[i], text) == 0)
            return names[i];
    }
    size_t length = strlen(text);
    char* copy = static_cast<char*>(xmalloc(length + 1));
    memcpy(copy, text, length + 1);
    // When the table cannot grow the copy is still good, only not found again later.
    array_append(&interned, &copy);
    return copy;
}

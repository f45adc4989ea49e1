// Blank trimming for names in LINK and ANIM1 files.
#include "resources/trim_blanks.h"

#include <cstring>

namespace {
int is_blank(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f';
}
} // namespace

char* trim_blanks(char* text)
{
    while (is_blank(*text))
        text++;
    size_t length = strlen(text);
    while (length > 0 && is_blank(text[length - 1]))
        text[--length] = 0;
    return text;
}

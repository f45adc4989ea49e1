// Token reading for the series files: numbers that refuse to wrap, and names of bounded length.
#include "race/series_tokens.h"

#include <climits>

#include "resources/stream.h"

namespace {

// Splits a stream into blank-separated tokens, holding one look-ahead character in the reader.
// begin_tokens has to run first because it loads that character; each reader then skips blanks,
// consumes its token and leaves next on the first character it did not take. A failed read does
// not rewind, so the characters it consumed are gone for the next one.
bool is_blank(int c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

void advance(token_reader* reader) { reader->next = stream_getc(reader->in); }

void skip_blanks(token_reader* reader)
{
    while (is_blank(reader->next))
        advance(reader);
}

} // namespace

void begin_tokens(token_reader* reader, stream* in)
{
    reader->in = in;
    advance(reader);
}

int read_int_token(token_reader* reader, int* value)
{
    skip_blanks(reader);
    bool negative = reader->next == '-';
    if (reader->next == '-' || reader->next == '+')
        advance(reader);
    if (reader->next < '0' || reader->next > '9')
        return 0;
    long long magnitude = 0;
    for (; reader->next >= '0' && reader->next <= '9'; advance(reader)) {
        magnitude = magnitude * 10 + (reader->next - '0');
        // Testing after each digit keeps magnitude far from long long overflow however many digits
        // follow. INT_MAX + 1 passes here because -2147483648 is a valid int; the positive
        // 2147483648 is refused below.
        if (magnitude > (long long)INT_MAX + 1)
            return 0;
    }
    long long v = negative ? -magnitude : magnitude;
    if (v > INT_MAX)
        return 0;
    *value = int(v);
    return 1;
}

int read_word_token(token_reader* reader, std::string* word)
{
    skip_blanks(reader);
    word->clear();
    for (; reader->next >= 0 && !is_blank(reader->next); advance(reader)) {
        // Tested before appending, so a word of exactly 1023 characters is accepted.
        if ((int)word->size() == max_series_name)
            return 0;
        word->push_back(char(reader->next));
    }
    return !word->empty();
}

int read_name_token(token_reader* reader, std::string* name)
{
    skip_blanks(reader);
    if (reader->next != '"')
        return read_word_token(reader, name);
    advance(reader);
    name->clear();
    for (; reader->next != '"'; advance(reader)) {
        if (reader->next < 0 || (int)name->size() == max_series_name)
            return 0;
        name->push_back(char(reader->next));
    }
    advance(reader);
    return 1;
}

// The tokens of the points series and standings files: white-space separated numbers and names,
// read one after another from a stream with one character of look-ahead.
#pragma once
#include <string>

struct stream;

// Longest name or word a series file may hold.
constexpr int max_series_name = 1023;

struct token_reader {
    stream* in;
    int next; // the look-ahead character, -1 at the end of the data
};

void begin_tokens(token_reader* reader, stream* in);
// A decimal int as "%d" reads it: white space, a sign, digits. 0 when it is missing, not a
// number or beyond the range of an int.
int read_int_token(token_reader* reader, int* value);
// One word of non-blank characters. 0 when missing or longer than max_series_name.
int read_word_token(token_reader* reader, std::string* word);
// A double-quoted text, or else one word. 0 when missing, unterminated or longer than
// max_series_name.
int read_name_token(token_reader* reader, std::string* name);

// What the track files' readers and writers share: numbers read from a file checked finite,
// and the word "null" that stands for no asset name.
#pragma once

// Every one of the count values is finite.
bool all_finite(const float* values, int count);
// The name as a track file writes it: "null" for none.
const char* name_or_null(const char* name);
// The name as read from a track file: none for "null".
const char* null_is_none(const char* name);

// Name interning: one stored copy of each distinct text read from data files, never freed.
#pragma once

const char* intern_name(const char* text);

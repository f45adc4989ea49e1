// Writes ".saf" archives: one header line "<size> <name>" per member, the line "-", then
// the members' bytes back to back.
#pragma once

#include <cstddef>

struct saf_member {
    const char* name;
    const void* data;
    size_t size;
};

// 1 when the archive was written whole; names must not hold a line feed.
int write_saf_archive(const char* path, const saf_member* members, int count);

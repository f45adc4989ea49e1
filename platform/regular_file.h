// Opening files for the stream layer: only regular files are ever opened, so a name that
// reaches a device or a FIFO fails cleanly instead of blocking or reading hardware.
#pragma once

#include <cstdio>

// Opens path with an fopen mode ("rb", "wb", "ab", "r+b", ...); null when it does not open
// or is not a regular file. The descriptor is not inherited by started programs.
FILE* open_regular_file(const char* path, const char* mode);

// Flushes the file's buffer and has the system put its data on the disk; 0 when either fails,
// or when any write to the file failed before (errno EIO then).
int sync_regular_file(FILE* file);

// Cuts a closed regular file back to length bytes; 0 when it cannot.
int cut_regular_file(const char* path, long long length);

enum path_kind { path_missing, path_regular_file, path_other };
// What a path names, links followed; a path that cannot be examined counts as other.
path_kind find_path_kind(const char* path);

// Folder creation for writers that must make a file's missing parents, and whether a folder
// takes files at all.
#pragma once

// Creates the folder and every missing parent; 1 when it exists afterwards, else 0 with errno
// saying why (ENOTDIR when a file stands in its place).
int create_folders(const char* path);
// Creates, writes, syncs and removes a small hidden file in the folder: 0 when that works, else
// the errno of the step that failed (a read-only or full folder, or none there).
int probe_folder_writes(const char* path);

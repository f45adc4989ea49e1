// Listing one folder for the file index, with what each entry is and its size.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

enum folder_entry_kind { entry_file, entry_folder, entry_other };

struct folder_entry {
    std::string name;
    folder_entry_kind kind; // a link is a file only when it leads to a regular file
    int64_t size;
};

// Appends a folder's entries (no "." or ".."), read with lstat so that a link to a folder is
// never walked into; 0 when the folder cannot be read.
int read_folder_entries(const char* folder, std::vector<folder_entry>* entries);

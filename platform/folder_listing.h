// Listing one folder for the file index, with what each entry is and its size.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

enum folder_entry_kind { entry_file, entry_folder, entry_other };

// Which folder a path reaches, whatever the links on the way: walks compare these to visit
// each folder once.
struct folder_identity {
    uint64_t device;
    uint64_t inode;
};

struct folder_entry {
    std::string name;
    folder_entry_kind kind; // a link counts as what it leads to; a dangling one as other
    int64_t size;
    folder_identity identity; // folders only
    int link;                 // the entry is a symbolic link
};

// Appends a folder's entries (no "." or ".."); 0 when the folder cannot be read.
int read_folder_entries(const char* folder, std::vector<folder_entry>* entries);
// 1 with the folder's identity, 0 when the path reaches no folder.
int identify_folder(const char* path, folder_identity* identity);

// The file index: every file below the search folders and every member of their ".saf"
// archives, sorted by name without regard to case, then by folder. "@" names that no
// search folder holds directly are resolved here, and the data listings read it.
#pragma once

#include <cstdint>

#include "platform/growable_array.h"

struct file_index_entry {
    const char* path;     // the file, or the archive holding the member
    const char* name;     // relative to its search folder, or the member's name
    int32_t offset;       // of the data in the file
    int32_t size;         // bytes (a loose file's size when the index was built)
    int32_t folder_index; // the search folder; folder count + archive ordinal for a member
};

extern growable_array file_index; // of file_index_entry

// Builds the index once per run; 1, or 0 when the name list cannot be made.
int build_file_index();
// The entry for a name from the lowest folder that has it without regard to case: there, the
// one with exactly that name, else the first (posting a case mismatch warning); -1 when none.
int find_index_entry(const growable_array* index, const char* name);
// The same among the folders numbered first_folder and above, without a warning.
int find_folder_entry(const growable_array* index, const char* name, int first_folder);
// Posts the case mismatch warning for a name that entry i holds in another letter case.
void warn_case_mismatch(const growable_array* index, int i, const char* name);
// The distinct names of the index, sorted, null-terminated; null when building failed.
const char* const* list_data_files();
// Entry i as "name -> path" in the buffer, cut to size - 1; 0 for no such entry.
int describe_data_file(int i, char* buffer, int size);
// The index's name order: bytes compared as signed after folding ASCII to lower case.
int compare_index_names(const char* a, const char* b);
// Frees the index so the next use builds it again (tests).
void reset_file_index();

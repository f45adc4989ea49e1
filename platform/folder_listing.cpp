// Folder listing with stat, links followed; see folder_listing.h.
#include "platform/folder_listing.h"

#include <dirent.h>
#include <sys/stat.h>

// Lists a folder's entries by joining each name to the folder's path and asking the file system
// twice, about the link and about its target. Entries are appended, so the caller's vector keeps
// what it held.
int read_folder_entries(const char* folder, std::vector<folder_entry>* entries)
{
    DIR* dir = opendir(folder);
    if (!dir)
        return 0;
    std::string base(folder);
    // "/" becomes empty here and "/" again below.
    while (!base.empty() && base.back() == '/')
        base.pop_back();
    base += '/';
    while (struct dirent* d = readdir(dir)) {
        std::string name = d->d_name;
        if (name == "." || name == "..")
            continue;
        std::string full = base + name;
        struct stat status;
        // lstat sees the link itself. It must come first, because stat reuses the same buffer.
        int link = lstat(full.c_str(), &status) == 0 && S_ISLNK(status.st_mode);
        folder_entry entry{name, entry_other, 0, {0, 0}, link};
        // On failure the entry stays entry_other with size 0, but is still listed.
        if (stat(full.c_str(), &status) == 0) {
            if (S_ISDIR(status.st_mode)) {
                entry.kind = entry_folder;
                entry.identity = {(uint64_t)status.st_dev, (uint64_t)status.st_ino};
            } else if (S_ISREG(status.st_mode)) {
                entry.kind = entry_file;
                entry.size = status.st_size;
            }
        }
        entries->push_back(entry);
    }
    closedir(dir);
    return 1;
}

int identify_folder(const char* path, folder_identity* identity)
{
    struct stat status;
    if (stat(path, &status) != 0 || !S_ISDIR(status.st_mode))
        return 0;
    *identity = {(uint64_t)status.st_dev, (uint64_t)status.st_ino};
    return 1;
}

// Folder listing with lstat; see folder_listing.h.
#include "platform/folder_listing.h"

#include <dirent.h>
#include <sys/stat.h>

int read_folder_entries(const char* folder, std::vector<folder_entry>* entries)
{
    DIR* dir = opendir(folder);
    if (!dir)
        return 0;
    std::string base(folder);
    while (!base.empty() && base.back() == '/')
        base.pop_back();
    base += '/';
    while (struct dirent* d = readdir(dir)) {
        std::string name = d->d_name;
        if (name == "." || name == "..")
            continue;
        struct stat status;
        std::string full = base + name;
        if (lstat(full.c_str(), &status) != 0)
            continue;
        folder_entry entry{name, entry_other, 0};
        if (S_ISDIR(status.st_mode)) {
            entry.kind = entry_folder;
        } else if (S_ISREG(status.st_mode)) {
            entry.kind = entry_file;
            entry.size = status.st_size;
        } else if (S_ISLNK(status.st_mode) && stat(full.c_str(), &status) == 0 &&
            S_ISREG(status.st_mode)) {
            entry.kind = entry_file;
            entry.size = status.st_size;
        }
        entries->push_back(entry);
    }
    closedir(dir);
    return 1;
}

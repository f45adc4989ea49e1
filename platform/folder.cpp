// mkdir of every missing component of a '/'-separated path, and a test write into a folder.
#include "platform/folder.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

int create_folders(const char* path)
{
    std::string partial(path);
    for (size_t i = 1; i <= partial.size(); i++) {
        if (i < partial.size() && partial[i] != '/')
            continue;
        std::string component = partial.substr(0, i);
        if (mkdir(component.c_str(), 0777) != 0 && errno != EEXIST)
            return 0;
    }
    struct stat info;
    if (stat(path, &info) != 0)
        return 0;
    if (S_ISDIR(info.st_mode))
        return 1;
    // A file of that name: errno says so rather than mkdir's "exists".
    errno = ENOTDIR;
    return 0;
}

int probe_folder_writes(const char* path)
{
    std::string name = std::string(path) + (path[0] && path[strlen(path) - 1] == '/' ? "" : "/") +
        ".write-test-XXXXXX";
    int fd = mkstemp(name.data());
    if (fd < 0)
        return errno ? errno : EIO;
    // One byte synced: a full disk takes the empty file but not its first block.
    char byte = 0;
    int error = 0;
    if (write(fd, &byte, 1) != 1 || fsync(fd) != 0)
        error = errno ? errno : EIO;
    if (close(fd) != 0 && !error)
        error = errno ? errno : EIO;
    unlink(name.c_str());
    return error;
}

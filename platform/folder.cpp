// mkdir of every missing component of a '/'-separated path.
#include "platform/folder.h"

#include <cerrno>
#include <string>
#include <sys/stat.h>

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
    return stat(path, &info) == 0 && S_ISDIR(info.st_mode);
}

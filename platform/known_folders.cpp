// Known folders on Linux: the XDG data folder, /proc/self/exe, and xdg-open started
// without a shell.
#include "platform/known_folders.h"

#include <climits>
#include <cstdlib>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

std::string user_data_base_folder()
{
    // A relative XDG_DATA_HOME is invalid by the XDG rules and ignored.
    const char* xdg = getenv("XDG_DATA_HOME");
    if (xdg && xdg[0] == '/')
        return xdg;
    const char* home = getenv("HOME");
    if (home && home[0])
        return std::string(home) + "/.local/share";
    return std::string();
}

std::string executable_folder()
{
    char path[PATH_MAX];
    ssize_t length = readlink("/proc/self/exe", path, sizeof path);
    if (length <= 0 || length >= (ssize_t)sizeof path)
        return std::string();
    std::string folder(path, (size_t)length);
    size_t slash = folder.rfind('/');
    if (slash == std::string::npos)
        return std::string();
    folder.resize(slash);
    return folder;
}

// Openers started so far and not yet reaped; xdg-open normally ends once it has handed over.
static std::vector<pid_t> started_openers;

int show_folder_in_desktop(const char* path)
{
    for (size_t i = 0; i < started_openers.size();) {
        if (waitpid(started_openers[i], nullptr, WNOHANG) != 0)
            started_openers.erase(started_openers.begin() + (long)i);
        else
            i++;
    }
    char program[] = "xdg-open";
    char* argv[] = {program, const_cast<char*>(path), nullptr};
    pid_t pid;
    if (posix_spawnp(&pid, program, nullptr, nullptr, argv, environ) != 0)
        return 0;
    started_openers.push_back(pid);
    return 1;
}

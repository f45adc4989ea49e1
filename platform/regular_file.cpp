// Opens regular files only; see regular_file.h.
#include "platform/regular_file.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

FILE* open_regular_file(const char* path, const char* mode)
{
    if (!path || !mode)
        return nullptr;
    int flags;
    const char* stdio_mode;
    bool update = false;
    bool exclusive = false;
    for (const char* m = mode + 1; *m; m++) {
        if (*m == '+')
            update = true;
        else if (*m == 'x')
            exclusive = true;
    }
    switch (mode[0]) {
    case 'r':
        flags = update ? O_RDWR : O_RDONLY;
        stdio_mode = update ? "r+" : "r";
        break;
    case 'w':
        flags = (update ? O_RDWR : O_WRONLY) | O_CREAT | O_TRUNC;
        stdio_mode = update ? "w+" : "w";
        break;
    case 'a':
        flags = (update ? O_RDWR : O_WRONLY) | O_CREAT | O_APPEND;
        stdio_mode = update ? "a+" : "a";
        break;
    default:
        errno = EINVAL;
        return nullptr;
    }
    if (exclusive)
        flags |= O_EXCL;
    // Non-blocking only for the open itself: a FIFO must not hang the game before it is refused.
    int fd = open(path, flags | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0666);
    if (fd < 0)
        return nullptr;
    struct stat status;
    bool examined = fstat(fd, &status) == 0;
    if (!examined || !S_ISREG(status.st_mode)) {
        close(fd);
        errno = examined && S_ISDIR(status.st_mode) ? EISDIR : EINVAL;
        return nullptr;
    }
    int fd_flags = fcntl(fd, F_GETFL);
    if (fd_flags == -1 || fcntl(fd, F_SETFL, fd_flags & ~O_NONBLOCK) == -1) {
        close(fd);
        return nullptr;
    }
    FILE* file = fdopen(fd, stdio_mode);
    if (!file)
        close(fd);
    return file;
}

int sync_regular_file(FILE* file)
{
    if (fflush(file) != 0)
        return 0;
    // A write that failed earlier left a hole that a later flush does not fill; its errno may
    // be long gone.
    if (ferror(file)) {
        errno = EIO;
        return 0;
    }
    return fsync(fileno(file)) == 0;
}

int cut_regular_file(const char* path, long long length)
{
    return length >= 0 && find_path_kind(path) == path_regular_file &&
        truncate(path, (off_t)length) == 0;
}

path_kind find_path_kind(const char* path)
{
    struct stat status;
    if (stat(path, &status) != 0)
        return errno == ENOENT ? path_missing : path_other;
    return S_ISREG(status.st_mode) ? path_regular_file : path_other;
}

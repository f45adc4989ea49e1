// Canary files watched through inotify.
#include "support/canary_folder.h"

#include "support/file_fixture.h"

#include <cerrno>
#include <climits>
#include <sys/inotify.h>
#include <unistd.h>

// Notes which files in a temporary folder get opened. The constructor writes the canaries before
// it adds the watch, so its own opens are not reported, and opened() then drains whatever events
// have queued.
canary_folder::canary_folder(const std::vector<std::string>& names)
{
    path = make_temporary_folder("canary");
    for (const std::string& name : names)
        write_whole_file(path + "/" + name, "canary\n");
    watch = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (watch >= 0 && inotify_add_watch(watch, path.c_str(), IN_OPEN) < 0) {
        close(watch);
        watch = -1;
    }
}

canary_folder::~canary_folder()
{
    if (watch >= 0)
        close(watch);
}

std::vector<std::string> canary_folder::opened()
{
    std::vector<std::string> names;
    alignas(inotify_event) char buffer[16 * (sizeof(inotify_event) + NAME_MAX + 1)];
    for (;;) {
        ssize_t got = read(watch, buffer, sizeof buffer);
        // The descriptor is non-blocking, so an empty queue ends the loop instead of hanging; a
        // watch of -1 also ends it, with no names.
        if (got <= 0)
            break;
        for (char* at = buffer; at < buffer + got;) {
            const inotify_event* event = reinterpret_cast<const inotify_event*>(at);
            // An open of the folder itself, such as for a listing, carries no name.
            names.push_back(event->len ? event->name : ".");
            at += sizeof(inotify_event) + event->len;
        }
    }
    return names;
}

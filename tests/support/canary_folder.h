// A folder of canary files that no test run may open: every open of a file in it, by this
// process or any other, is noted by the system (inotify) and read back with opened().
#pragma once
#include <string>
#include <vector>

struct canary_folder {
    // The folder holds each of these names as a small file.
    explicit canary_folder(const std::vector<std::string>& names);
    ~canary_folder();
    canary_folder(const canary_folder&) = delete;
    canary_folder& operator=(const canary_folder&) = delete;
    // The names opened since the folder was made (or since the last call), in order.
    std::vector<std::string> opened();
    std::string path; // no trailing '/'
    int watch = -1;   // the inotify descriptor; -1 when watching failed
};

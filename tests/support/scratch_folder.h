// A fresh folder for one test's files, removed with everything in it when the test ends.
#pragma once
#include <string>

struct scratch_folder {
    std::string path;
    scratch_folder();
    ~scratch_folder();
    scratch_folder(const scratch_folder&) = delete;
    scratch_folder& operator=(const scratch_folder&) = delete;
    std::string file(const std::string& name) const { return path + "/" + name; }
};

// Whole files of the data program and its failure line, shared by the writers here.
#pragma once

#include <cstddef>
#include <string>

struct shape_sphere;

// folder + "/" + name.
std::string path_in(const char* folder, const char* name);
// Prints "Can't write <path>" when written is 0; returns written.
int report_written(int written, const std::string& path);
// Writes the bytes beside path and moves them into place whole, so a failed run never leaves a
// half-written file; reports a failure. 1 when written.
int write_tool_file(const std::string& path, const void* data, size_t size);
// A ".shp" file of count spheres, written beside its place and moved there whole; not reported.
int write_tool_shape(const std::string& path, const shape_sphere* spheres, int count);
// write_tool_file of a text.
int write_tool_text(const std::string& path, const std::string& text);

// Whole-file writing for the data program, through the whole-or-nothing saves.
#include "tools/tool_files.h"

#include <cstdint>
#include <cstdio>

#include "resources/whole_file.h"
#include "terrain/collision_shape.h"

// Builds paths and writes whole files for the data program. Each writer begins a whole_file, fills
// it and commits it, and the commit's result alone decides success.
std::string path_in(const char* folder, const char* name)
{
    return std::string(folder) + "/" + name;
}

int report_written(int written, const std::string& path)
{
    if (!written)
        fprintf(stderr, "Can't write %s\n", path.c_str());
    return written;
}

int write_tool_file(const std::string& path, const void* data, size_t size)
{
    whole_file file;
    begin_whole_file(&file, path.c_str());
    whole_file_write(&file, data, size);
    return report_written(commit_whole_file(&file), path);
}

// Leaves the failure line to the caller, who would otherwise print it twice by passing the result
// to report_written.
int write_tool_shape(const std::string& path, const shape_sphere* spheres, int count)
{
    whole_file file;
    begin_whole_file(&file, path.c_str());
    whole_file_printf(&file, "%d\n", count);
    for (int i = 0; i < count; i++) {
        const shape_sphere& p = spheres[i];
        // Two lines per sphere: a friction of 0.8 and a stiffness of 4000 come out as "0.80 4000".
        whole_file_printf(&file, "%.4f %.4f %.4f\n%.4f %.2f %.0f %.0f\n", p.x, p.y, p.z, p.radius,
            p.friction, p.stiffness, p.damping);
    }
    return commit_whole_file(&file);
}

int write_tool_text(const std::string& path, const std::string& text)
{
    return write_tool_file(path, text.data(), text.size());
}

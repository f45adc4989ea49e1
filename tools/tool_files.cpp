// Whole-file writing for the data program, through the stream layer.
#include "tools/tool_files.h"

#include <cstdint>
#include <cstdio>

#include "bike/collision_shape.h"
#include "resources/stream.h"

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
    std::string part = path + ".part";
    stream* out = size <= 0x7fffffff ? stream_open(part.c_str(), "wb") : nullptr;
    int ok = out && stream_write(out, data, (uint32_t)size) == (int)size;
    if (out) {
        ok = stream_flush(out) == 0 && ok;
        stream_close(out);
    }
    ok = ok && rename_file(part.c_str(), path.c_str());
    return report_written(ok, path);
}

int write_tool_shape(const std::string& path, const shape_sphere* spheres, int count)
{
    std::string part = path + ".part";
    stream* out = stream_open(part.c_str(), "wb");
    int ok = out != nullptr;
    if (ok) {
        ok = stream_printf(out, "%d\n", count) > 0;
        for (int i = 0; i < count; i++) {
            const shape_sphere& p = spheres[i];
            ok = ok &&
                stream_printf(out, "%.4f %.4f %.4f\n%.4f %.2f %.0f %.0f\n", p.x, p.y, p.z, p.radius,
                    p.friction, p.stiffness, p.damping) > 0;
        }
        ok = stream_flush(out) == 0 && ok;
        stream_close(out);
    }
    return ok && rename_file(part.c_str(), path.c_str());
}

int write_tool_text(const std::string& path, const std::string& text)
{
    return write_tool_file(path, text.data(), text.size());
}

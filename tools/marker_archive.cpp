// The marker archive: one small member stored as is (no compression whose output could
// change with the zlib version), written through the archive writer.
#include "tools/marker_archive.h"

#include <string>

#include "tools/saf_writer.h"
#include "tools/tool_files.h"

static const char marker_text[] = "Tarnel game data\n";

int write_marker_archive(const char* folder)
{
    std::string path = std::string(folder) + "/zzzz.saf";
    saf_member member = {"marker.txt", marker_text, sizeof marker_text - 1};
    return report_written(write_saf_archive(path.c_str(), &member, 1), path);
}

// The marker archive: one small member stored as is (no compression whose output could
// change with the zlib version), written through the archive writer.
#include "tools/marker_archive.h"

#include <cstdio>
#include <string>

#include "tools/saf_writer.h"

static const char marker_text[] = "Tarnel game data\n";

int write_marker_archive(const char* folder)
{
    std::string path = std::string(folder) + "/zzzz.saf";
    saf_member member = {"marker.txt", marker_text, sizeof marker_text - 1};
    if (!write_saf_archive(path.c_str(), &member, 1)) {
        fprintf(stderr, "Can't write %s\n", path.c_str());
        return 0;
    }
    return 1;
}

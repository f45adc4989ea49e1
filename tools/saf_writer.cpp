// The ".saf" archive writer for the data tool and tests, through the stream layer.
#include "tools/saf_writer.h"

#include <cstdint>
#include <cstring>

#include "resources/stream.h"

// Writes the header lines and then the data in the same member order, so that a member's bytes can
// be found by adding up the sizes before it.
int write_saf_archive(const char* path, const saf_member* members, int count)
{
    uint64_t total = 0;
    for (int i = 0; i < count; i++) {
        total += members[i].size;
        // Checked before the file is opened, so a refused list doesn't touch it. The limit on the
        // total also keeps each size within the int casts below.
        if (!members[i].name[0] || strchr(members[i].name, '\n') || total > 2000000000)
            return 0;
    }
    stream* s = stream_open(path, "wb");
    if (!s)
        return 0;
    int ok = 1;
    for (int i = 0; i < count; i++)
        ok &= stream_printf(s, "%zu %s\n", members[i].size, members[i].name) > 0;
    ok &= stream_puts(s, "-\n") >= 0;
    for (int i = 0; i < count; i++)
        ok &= stream_write(s, members[i].data, (uint32_t)members[i].size) == (int)members[i].size;
    ok &= stream_flush(s) == 0;
    stream_close(s);
    return ok;
}

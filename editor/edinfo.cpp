// Reading and writing the edinfo file through the stream layer and the whole-or-nothing writer.
#include "editor/edinfo.h"

#include "editor/editor.h"
#include "editor/gradient_editing.h"
#include "editor/gradients.h"
#include "platform/log.h"
#include "resources/console.h"
#include "resources/stream.h"
#include "resources/whole_file.h"
#include "terrain/terrain_data.h"
#include "terrain/track_loader.h"

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

constexpr int line_size = 1000;
// Dropped lines logged one by one; the rest are counted in one line at the end.
constexpr int logged_drops = 8;

struct edinfo_reader {
    float limit;       // largest magnitude of any number
    int taking_points; // the latest add_gradient line made a gradient
    int line_number;
    int dropped;
};

void drop_line(edinfo_reader* r, const char* why)
{
    if (r->dropped < logged_drops)
        log_printf("edinfo line %d: %s, dropped\n", r->line_number, why);
    r->dropped++;
}

bool numbers_fit(const edinfo_reader* r, const float* values, int count)
{
    for (int k = 0; k < count; k++)
        if (!std::isfinite(values[k]) || fabsf(values[k]) > r->limit)
            return false;
    return true;
}

// The arguments after keyword when the line is that command: the keyword followed by blank
// space or the end of the line.
const char* command_arguments(const char* line, const char* keyword)
{
    size_t length = strlen(keyword);
    if (strncmp(line, keyword, length) != 0)
        return nullptr;
    unsigned char next = (unsigned char)line[length];
    if (next != 0 && !isspace(next))
        return nullptr;
    return line + length;
}

void read_gradient_line(edinfo_reader* r, const char* arguments)
{
    float v[4];
    if (sscanf(arguments, "%f %f %f %f", &v[0], &v[1], &v[2], &v[3]) != 4)
        return;
    r->taking_points = 0;
    if (!numbers_fit(r, v, 4))
        drop_line(r, "gradient end point not finite or beyond the world");
    else if (!(r->taking_points = add_gradient(v[0], v[1], v[2], v[3])))
        drop_line(r, "too many gradients");
}

// "%d %f %f", with the integer read so that any value is defined.
bool scan_point(const char* text, long* type, float* distance, float* height)
{
    char* end;
    *type = strtol(text, &end, 10);
    if (end == text)
        return false;
    return sscanf(end, "%f %f", distance, height) == 2;
}

void read_point_line(edinfo_reader* r, const char* arguments)
{
    long type;
    float v[2];
    if (!scan_point(arguments, &type, &v[0], &v[1]))
        return;
    gradient* g = current_gradient_record();
    if (!g)
        return;
    int n = profile_point_count(g);
    if (!r->taking_points)
        drop_line(r, "point of a dropped gradient");
    else if (!numbers_fit(r, v, 2))
        drop_line(r, "point not finite or beyond the world");
    else if (n > 0 && !(v[0] > profile_points(g)[n - 1].distance))
        drop_line(r, "point distance not above the one before");
    else if (!append_profile_point(g, v[0], v[1], type == 1 ? segment_curve : segment_line))
        drop_line(r, "too many points");
}

} // namespace

void read_edinfo()
{
    std::string name = track_file_name("edinfo");
    stream* in = stream_open(name.c_str(), "rb");
    if (!in)
        return;
    edinfo_reader reader = {};
    reader.limit = edinfo_world_sizes * editor.terrain->world_size;
    char line[line_size];
    while (stream_gets(in, line, sizeof(line))) {
        reader.line_number++;
        const char* text = line;
        while (isspace((unsigned char)*text))
            text++;
        if (const char* arguments = command_arguments(text, "add_gradient"))
            read_gradient_line(&reader, arguments);
        else if (const char* arguments = command_arguments(text, "add_point"))
            read_point_line(&reader, arguments);
    }
    stream_close(in);
    if (reader.dropped > logged_drops)
        log_printf("edinfo: %d more lines dropped\n", reader.dropped - logged_drops);
}

int write_edinfo(whole_file* file, const char* name, const growable_array* gradients)
{
    if (!begin_whole_file(file, name))
        return 0;
    const gradient* list = static_cast<const gradient*>(gradients->items);
    for (int i = 0; i < gradients->count; i++) {
        const gradient* g = &list[i];
        whole_file_printf(file, "add_gradient %f %f %f %f\n", g->x0, g->z0, g->x1, g->z1);
        const profile_point* p = profile_points(g);
        const unsigned char* t = segment_types(g);
        for (int k = 0; k < profile_point_count(g); k++)
            whole_file_printf(file, "add_point %d %f %f\n", t[k], p[k].distance, p[k].height);
    }
    return 1;
}

int save_edinfo()
{
    whole_file file;
    std::string name = track_file_name("edinfo");
    if (!write_edinfo(&file, name.c_str(), &editor.gradients)) {
        console_print("Can't open 'edinfo'\n");
        return 0;
    }
    if (!commit_whole_file(&file)) {
        console_print("Can't write 'edinfo'\n");
        return 0;
    }
    return 1;
}

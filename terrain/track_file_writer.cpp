// Whole-or-nothing writes of track text files.
#include "terrain/track_file_writer.h"

#include "platform/log.h"
#include "race/game_state.h"
#include "resources/stream.h"

#include <cstdarg>
#include <cstdio>

// Writes a text file under its name plus ".new" and renames it over the real one at the end. The
// calls run begin, write as often as needed, then finish. The ok flag carries a failure through,
// so later writes do nothing and finish skips the rename.
int begin_track_file(track_file_writer* writer, const char* name)
{
    writer->name = name;
    writer->temporary = writer->name + ".new";
    writer->out = stream_open(writer->temporary.c_str(), "wb");
    writer->ok = writer->out != nullptr;
    return writer->ok;
}

void write_track_text(track_file_writer* writer, const char* format, ...)
{
    if (!writer->ok)
        return;
    char text[4096];
    va_list args;
    va_start(args, format);
    int length = vsnprintf(text, sizeof(text), format, args);
    va_end(args);
    // vsnprintf returns the full length, so 4096 or more means the text was cut, which counts as a
    // failure.
    if (length < 0 || length >= (int)sizeof(text) ||
        stream_write(writer->out, text, (uint32_t)length) != length)
        writer->ok = 0;
}

int finish_track_file(track_file_writer* writer)
{
    if (!writer->out)
        return 0;
    // Flushed before closing so that a late write error still stops the rename.
    if (stream_flush(writer->out) != 0)
        writer->ok = 0;
    stream_close(writer->out);
    writer->out = nullptr;
    if (writer->ok && !rename_file(writer->temporary.c_str(), writer->name.c_str()))
        writer->ok = 0;
    if (!writer->ok)
        log_printf("Can't write '%.900s'\n", writer->name.c_str());
    return writer->ok;
}

std::string track_file_name(const char* file_name)
{
    return std::string("@") + (track_folder ? track_folder : "") + "/" + file_name;
}

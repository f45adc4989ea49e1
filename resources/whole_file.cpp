// Whole-or-nothing saves: temporaries beside their targets, renamed into place together.
#include "resources/whole_file.h"

#include <cstdarg>
#include <cstdio>
#include <vector>

#include "platform/log.h"
#include "platform/regular_file.h"
#include "resources/data_folders.h"
#include "resources/stream.h"

namespace {

const char temporary_suffix[] = ".new";
// Where an old file waits while the files saved with it are put in place.
const char aside_suffix[] = ".old";

// Closes the temporary; a failed flush or sync clears ok. Synced, so a crash after the rename
// cannot leave an empty file in place of the old one.
void close_temporary(whole_file* file)
{
    if (!file->out)
        return;
    if (!sync_regular_file(file->out->file))
        file->ok = 0;
    stream_close(file->out);
    file->out = nullptr;
}

int rename_path(const std::string& from, const std::string& to)
{
    return rename(from.c_str(), to.c_str()) == 0;
}

struct placing {
    int moved_aside; // the old target waits under its aside name
    int placed;      // the temporary is the target now
};

// Undoes a commit that stopped part way, last file first: new files go, old ones come back.
void put_back(whole_file* files, const std::vector<placing>& steps)
{
    for (size_t k = steps.size(); k-- > 0;) {
        const whole_file& f = files[k];
        if (steps[k].placed && !steps[k].moved_aside)
            remove(f.target.c_str());
        if (steps[k].moved_aside)
            rename_path(f.target + aside_suffix, f.target);
    }
}

void remove_temporaries(whole_file* files, int count)
{
    for (int k = 0; k < count; k++)
        if (!files[k].temporary.empty())
            remove(files[k].temporary.c_str());
}

} // namespace

int begin_whole_file(whole_file* file, const char* name)
{
    file->out = nullptr;
    file->target.clear();
    file->temporary.clear();
    file->ok = 0;
    for (int i = 0; !file->out; i++) {
        std::string target = search_folder_path(name, i);
        if (target.empty()) {
            log_printf("Can't open '%.900s' for writing\n", name);
            return 0;
        }
        std::string temporary = target + temporary_suffix;
        file->out = stream_open(temporary.c_str(), "wb");
        if (file->out) {
            file->target = target;
            file->temporary = temporary;
        }
    }
    file->ok = 1;
    return 1;
}

void whole_file_printf(whole_file* file, const char* format, ...)
{
    if (!file->ok)
        return;
    va_list args;
    va_start(args, format);
    if (stream_vprintf(file->out, format, args) < 0)
        file->ok = 0;
    va_end(args);
}

void whole_file_write(whole_file* file, const void* data, size_t size)
{
    if (!file->ok)
        return;
    if (size > 0x7fffffff || stream_write(file->out, data, (uint32_t)size) != (int)size)
        file->ok = 0;
}

int commit_whole_files(whole_file* files, int count)
{
    int written = 1;
    for (int k = 0; k < count; k++) {
        close_temporary(&files[k]);
        if (!files[k].ok) {
            if (written && !files[k].target.empty())
                log_printf("Can't write '%.900s'\n", files[k].target.c_str());
            written = 0;
        }
    }
    if (!written) {
        remove_temporaries(files, count);
        return 0;
    }
    // Every old file but the last waits aside until all are in place: the last one's rename
    // replaces it at once and, when it fails, leaves it where it was.
    std::vector<placing> steps;
    for (int k = 0; k < count; k++) {
        whole_file& f = files[k];
        placing step = {0, 0};
        int refused = 0;
        if (k < count - 1) {
            path_kind kind = find_path_kind(f.target.c_str());
            if (kind == path_regular_file)
                step.moved_aside = rename_path(f.target, f.target + aside_suffix);
            refused = kind == path_other || (kind == path_regular_file && !step.moved_aside);
        }
        if (!refused)
            step.placed = rename_path(f.temporary, f.target);
        steps.push_back(step);
        if (!step.placed) {
            log_printf("Can't replace '%.900s'\n", f.target.c_str());
            put_back(files, steps);
            remove_temporaries(files, count);
            return 0;
        }
    }
    for (int k = 0; k < count; k++)
        if (steps[k].moved_aside)
            remove((files[k].target + aside_suffix).c_str());
    return 1;
}

int commit_whole_file(whole_file* file) { return commit_whole_files(file, 1); }

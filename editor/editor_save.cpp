// The save as one transaction over the track savers' writing steps.
#include "editor/editor_save.h"

#include "editor/edinfo.h"
#include "editor/editor.h"
#include "platform/log.h"
#include "resources/console.h"
#include "resources/whole_file.h"
#include "terrain/terrain_files.h"
#include "terrain/timing_gates.h"
#include "terrain/track_loader.h"
#include "terrain/track_objects.h"

#include <cstdio>
#include <string>

namespace {

constexpr int max_saved_files = terrain_file_count + 4;

struct track_save {
    whole_file files[max_saved_files];
    const char* names[max_saved_files];
    int count;
};

// The next file of the save: its name in the track folder.
whole_file* next_file(track_save* save, const char* name)
{
    save->names[save->count] = name;
    return &save->files[save->count++];
}

void write_all(track_save* save)
{
    std::string folder = std::string("@") + track_folder;
    write_billboards_file(next_file(save, "billboards"), track_file_name("billboards").c_str());
    write_timing_gates_file(
        next_file(save, "timing_gates"), track_file_name("timing_gates").c_str());
    int terrain_files =
        write_terrain_file_set(editor.terrain, folder.c_str(), &save->files[save->count]);
    for (int k = 0; k < terrain_files; k++)
        save->names[save->count++] = terrain_file_names[k];
    write_statues_file(next_file(save, "statues"), track_file_name("statues").c_str());
    write_edinfo(next_file(save, "edinfo"), track_file_name("edinfo").c_str(), &editor.gradients);
}

// The panel's status line has room for the first file that stopped the save; the console line
// names them all, and the next one says where and why the first stopped.
void report_failure(const track_save& save, int failed)
{
    std::string names;
    const char* first = nullptr;
    for (int k = 0; k < save.count; k++) {
        if (save.files[k].ok && k != failed)
            continue;
        if (!first)
            first = save.names[k];
        names += names.empty() ? "" : " ";
        names += save.names[k];
    }
    if (first)
        snprintf(editor.status_buffer, sizeof(editor.status_buffer), "Not saved: %s", first);
    else
        snprintf(editor.status_buffer, sizeof(editor.status_buffer), "Not saved");
    editor.status_text = editor.status_buffer;
    std::string line = "Can't save the track, nothing changed: " + names + "\n";
    console_print_wrapped(line.c_str());
    const whole_file* stopper = failed >= 0 ? &save.files[failed] : nullptr;
    if (!stopper || stopper->failure.empty())
        stopper = stopping_file(save.files, save.count);
    if (stopper)
        console_print_wrapped(describe_failure(*stopper).c_str());
}

} // namespace

int save_edited_track()
{
    if (!editor.terrain || !track_folder)
        return 0;
    track_save save = {};
    write_all(&save);
    int failed = -1;
    if (!commit_edited_files(save.files, save.count, &failed)) {
        report_failure(save, failed);
        return 0;
    }
    editor.status_text = "Saved!";
    log_printf("Saved the track's files of '%.900s'\n", track_folder);
    return 1;
}

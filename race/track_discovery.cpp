// Track folders and demo files from the data index.
#include "race/track_discovery.h"

#include "platform/log.h"
#include "platform/memory.h"
#include "race/settings.h"
#include "resources/file_index.h"
#include "resources/intern.h"
#include "resources/start_settings.h"
#include "resources/stream.h"
#include "terrain/track_loader.h"

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

// Walks the data index for two things: folders holding a height file, which become track_list and
// the names of the Track setting, and demo files, which fill demo_files and demo_labels side by
// side. All these texts go through intern_name and the lists keep only the pointers, so freeing a
// list releases its array and not the texts. Either search can run again, since it drops its
// earlier result before storing the new one.
growable_array demo_files;
growable_array demo_labels;

namespace {

// The leading slash rules out names such as "oldterrain.hf". No ending is a suffix of another, so
// their order does not matter.
const char* const height_file_endings[] = {
    "/terrain.hf", "/terrain.hf.gz", "/terrain.hf.scram", "/terrain.hf.gz.scram"};

bool ends_with(const char* text, const char* ending)
{
    size_t n = strlen(text), m = strlen(ending);
    return n >= m && strcmp(text + n - m, ending) == 0;
}

// The folder of a track's height file, or an empty text for any other name.
std::string track_folder_of(const char* name)
{
    // "tracks/a/terrain.hf.gz" has 22 characters and its ending 14, which leaves the 8 of
    // "tracks/a".
    for (const char* ending : height_file_endings)
        if (ends_with(name, ending))
            return std::string(name, strlen(name) - strlen(ending));
    return std::string();
}

// The first line of the folder's desc file, cut at max_track_display_name bytes; the folder
// name when there is no such file.
const char* read_display_name(const char* folder)
{
    std::string path = std::string("@") + folder + "/desc";
    stream* in = stream_open(path.c_str(), "rb");
    if (!in)
        return folder;
    char name[max_track_display_name + 1];
    int length = 0;
    // Characters past the limit are still read but dropped. An empty first line gives an empty
    // name, not the folder's.
    for (int c; (c = stream_getc(in)) >= 0 && c != '\r' && c != '\n' && c != 0;)
        if (length < max_track_display_name)
            name[length++] = char(c);
    name[length] = 0;
    stream_close(in);
    return intern_name(name);
}

// Character by character after folding to lower case.
int compare_folded(const char* a, const char* b)
{
    // The shorter of two texts with a common start sorts first, because its terminator is the
    // lower value. tolower is undefined for negative chars, hence the casts.
    for (;; a++, b++) {
        int x = tolower((unsigned char)*a), y = tolower((unsigned char)*b);
        if (x != y || !x)
            return x - y;
    }
}

void free_text_list(growable_array* list)
{
    // Clearing the record as well lets append_text see null items and set the array up again.
    free(list->items);
    *list = {};
}

// The lists are start-up's: running out of memory for them is fatal.
void append_text(growable_array* list, const char* text)
{
    if (!list->items)
        init_growable_array(list, sizeof(const char*));
    if (!array_append(list, &text))
        fail_out_of_memory();
}

} // namespace

int discover_tracks()
{
    std::vector<const char*> folders, names;
    const char* const* files = list_data_files();
    for (int i = 0; files && files[i]; i++) {
        std::string folder = track_folder_of(files[i]);
        if (folder.empty())
            continue;
        // Equal folders are recognised by pointer, so both sides must be interned. A folder with
        // both terrain.hf and terrain.hf.gz is listed once.
        const char* interned = intern_name(folder.c_str());
        bool listed = false;
        for (const char* f : folders)
            listed = listed || f == interned;
        if (!listed)
            folders.push_back(interned);
    }
    for (const char* folder : folders)
        names.push_back(read_display_name(folder));
    size_t n = folders.size();
    // After pass i, entry i holds the lowest remaining name. Names and folders swap together, so
    // an index means the same track in both.
    for (size_t i = 0; i < n; i++)
        for (size_t j = i + 1; j < n; j++)
            if (compare_folded(names[j], names[i]) < 0) {
                std::swap(names[i], names[j]);
                std::swap(folders[i], folders[j]);
            }
    free(track_list.folders);
    free(track_list.display_names);
    // The extra entry holds the closing null, so even an empty list has a valid array.
    track_list.folders = static_cast<const char**>(xmalloc((n + 1) * sizeof(const char*)));
    track_list.display_names = static_cast<const char**>(xmalloc((n + 1) * sizeof(const char*)));
    for (size_t i = 0; i < n; i++) {
        track_list.folders[i] = folders[i];
        track_list.display_names[i] = names[i];
        if (debug_level >= 1)
            log_printf("%s -> %s\n", folders[i], names[i]);
    }
    track_list.folders[n] = track_list.display_names[n] = nullptr;
    track_list.count = int(n);
    // The setting borrows this array, so it must be pointed at the new one each time the old one
    // is freed.
    track_choice.names = track_list.display_names;
    track_choice.count = int(n);
    track_choice.current = 0;
    return int(n);
}

void discover_demo_files()
{
    free_text_list(&demo_files);
    free_text_list(&demo_labels);
    const char* const* files = list_data_files();
    for (int i = 0; files && files[i]; i++) {
        const char* name = files[i];
        if (strncmp(name, "demos/", 6) != 0 || !ends_with(name, ".zrdemo"))
            continue;
        // Neither search can fail: the prefix guarantees a slash and the ending a dot.
        // "demos/a/b.zrdemo" gets the label "b".
        const char* start = strrchr(name, '/') + 1;
        const char* end = strrchr(start, '.');
        std::string label(start, size_t(end - start));
        const char* file = intern_name(name);
        const char* interned_label = intern_name(label.c_str());
        // Both lists grow together, so a demo and its label share an index.
        append_text(&demo_files, file);
        append_text(&demo_labels, interned_label);
        if (debug_level >= 1)
            log_printf("%s -> %s\n", file, interned_label);
    }
}

void free_discovery_lists()
{
    free(track_list.folders);
    free(track_list.display_names);
    track_list = {nullptr, nullptr, 0};
    // The names array has just been freed, so the setting must let go of it too.
    track_choice.names = nullptr;
    track_choice.count = 0;
    free_text_list(&demo_files);
    free_text_list(&demo_labels);
}

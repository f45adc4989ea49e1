// Builds and searches the file index; see file_index.h. Archive headers are lines of
// "<size><one separator><name>" ending with the line "-"; the members' data follows.
#include "resources/file_index.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/folder_listing.h"
#include "platform/log.h"
#include "platform/regular_file.h"
#include "resources/console.h"
#include "resources/data_folders.h"
#include "resources/heap_sort.h"

growable_array file_index;
static const char** data_file_names;
static int file_index_built;

// Folders nest at most this deep below a search folder; deeper ones are not indexed.
const int max_walk_depth = 24;
// An archive header line holds at most this many characters before its line feed.
const int max_archive_line = 1022;

static int fold_byte(char c) { return (signed char)(c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c); }

int compare_index_names(const char* a, const char* b)
{
    for (;; a++, b++) {
        int ca = fold_byte(*a);
        int cb = fold_byte(*b);
        if (ca != cb)
            return ca - cb;
        if (ca == 0)
            return 0;
    }
}

static int compare_entries(const void* a, const void* b)
{
    const file_index_entry* x = (const file_index_entry*)a;
    const file_index_entry* y = (const file_index_entry*)b;
    int by_name = compare_index_names(x->name, y->name);
    if (by_name)
        return by_name;
    return (x->folder_index > y->folder_index) - (x->folder_index < y->folder_index);
}

static file_index_entry* entry_at(const growable_array* index, int i)
{
    return (file_index_entry*)index->items + i;
}

static void add_entry(
    const char* path, const char* name, int64_t offset, int64_t size, int folder_index)
{
    file_index_entry entry;
    entry.path = strdup(path);
    entry.name = strdup(name);
    entry.offset = (int32_t)offset;
    entry.size = (int32_t)(size > 2147483647 ? 2147483647 : size);
    entry.folder_index = folder_index;
    if (!entry.path || !entry.name || !array_append(&file_index, &entry)) {
        free((void*)entry.path);
        free((void*)entry.name);
    }
}

// A folder a link leads to, walked once the search folder's own folders are.
struct pending_link {
    std::string path;
    std::string relative;
    int depth;
    folder_identity identity;
};

// One search folder's walk: every real folder is walked once, by device and inode, however
// many links lead to it, so links that loop or fan out cannot multiply the walk.
struct folder_walk {
    int folder_index;
    std::vector<folder_identity> seen;
    std::vector<pending_link> links;
};

static int first_visit(folder_walk* walk, const folder_identity& f)
{
    for (const folder_identity& s : walk->seen)
        if (s.device == f.device && s.inode == f.inode)
            return 0;
    walk->seen.push_back(f);
    return 1;
}

static void walk_folder(
    folder_walk* walk, const std::string& folder, const std::string& relative, int depth)
{
    std::vector<folder_entry> entries;
    if (!read_folder_entries(folder.c_str(), &entries))
        return;
    // In name order, so the name a folder is indexed under does not depend on the listing.
    std::sort(entries.begin(), entries.end(),
        [](const folder_entry& a, const folder_entry& b) { return a.name < b.name; });
    std::string base = folder;
    while (!base.empty() && base.back() == '/')
        base.pop_back();
    for (const folder_entry& e : entries) {
        std::string path = base + "/" + e.name;
        std::string name = relative + e.name;
        if (e.kind == entry_folder) {
            // The folders themselves first: a link to one of them gives no second name.
            if (e.link)
                walk->links.push_back({path, name + "/", depth + 1, e.identity});
            else if (depth < max_walk_depth && first_visit(walk, e.identity))
                walk_folder(walk, path, name + "/", depth + 1);
        } else if (e.kind == entry_file) {
            add_entry(path.c_str(), name.c_str(), 0, e.size, walk->folder_index);
        }
    }
}

static void walk_search_folder(int i)
{
    folder_walk walk = {i, {}, {}};
    folder_identity root;
    if (!identify_folder(get_data_folder(i), &root))
        return;
    walk.seen.push_back(root);
    walk_folder(&walk, get_data_folder(i), "", 0);
    for (size_t k = 0; k < walk.links.size(); k++) {
        pending_link link = walk.links[k];
        if (link.depth <= max_walk_depth && first_visit(&walk, link.identity))
            walk_folder(&walk, link.path, link.relative, link.depth);
    }
}

static int ends_with_saf(const char* name)
{
    size_t length = strlen(name);
    return length >= 5 && compare_index_names(name + length - 4, ".saf") == 0;
}

struct archive_member {
    std::string name;
    int64_t size;
};

// One header line without its line feed; 0 when the line has no line feed (the file ends,
// or the line is too long).
static int read_archive_line(FILE* file, std::string* line, int64_t* header_length)
{
    line->clear();
    for (;;) {
        int c = getc(file);
        if (c == EOF)
            return 0;
        (*header_length)++;
        if (c == '\n')
            return 1;
        if ((int)line->size() == max_archive_line)
            return 0;
        line->push_back((char)c);
    }
}

static std::string collapse_slashes(const char* text)
{
    std::string out;
    for (const char* p = text; *p; p++)
        if (*p != '/' || out.empty() || out.back() != '/')
            out.push_back(*p);
    return out;
}

// Reads an archive's header into members; returns null when it is sound, else the reason
// for dropping every member.
static const char* read_archive_header(
    const file_index_entry* archive, std::vector<archive_member>* members, int64_t* header_length)
{
    FILE* file = open_regular_file(archive->path, "rb");
    if (!file)
        return nullptr; // an archive that does not open simply adds nothing
    std::string line;
    const char* problem = nullptr;
    int64_t total = 0;
    for (;;) {
        if (!read_archive_line(file, &line, header_length)) {
            problem = "header line without a line feed or no \"-\" line";
            break;
        }
        if (line == "-")
            break;
        const char* text = line.c_str();
        char* after;
        errno = 0;
        long long size = strtoll(text, &after, 10);
        if (after == text) {
            problem = "header line without a size";
            break;
        }
        if (errno == ERANGE || size < 0) {
            problem = "member with a negative or huge size";
            break;
        }
        // Exactly one separator; the rest of the line is the name.
        const char* name = *after ? after + 1 : after;
        if (size > archive->size - total) {
            problem = "members run past the archive's end";
            break;
        }
        members->push_back({collapse_slashes(name), size});
        total += size;
    }
    fclose(file);
    if (!problem && *header_length + total > archive->size)
        problem = "members run past the archive's end";
    return problem;
}

static void index_archive(const file_index_entry* archive, int folder_index)
{
    std::vector<archive_member> members;
    int64_t header_length = 0;
    const char* problem = read_archive_header(archive, &members, &header_length);
    if (problem) {
        log_printf("Ignoring the members of archive %s: %s\n", archive->path, problem);
        return;
    }
    int64_t offset = header_length;
    // Copied, as adding members may move the array holding the archive's entry.
    std::string path = archive->path;
    for (const archive_member& m : members) {
        add_entry(path.c_str(), m.name.c_str(), offset, m.size, folder_index);
        offset += m.size;
    }
}

static void sort_index()
{
    heap_sort(file_index.items, file_index.count, (int)sizeof(file_index_entry), compare_entries);
}

int build_file_index()
{
    if (file_index_built)
        return data_file_names != nullptr;
    file_index_built = 1;
    init_growable_array(&file_index, (int)sizeof(file_index_entry));
    int folders = count_data_folders();
    for (int i = 0; i < folders; i++)
        walk_search_folder(i);
    sort_index();

    int loose_count = file_index.count;
    int ordinal = 0;
    for (int i = 0; i < loose_count; i++) {
        file_index_entry archive = *entry_at(&file_index, i);
        if (ends_with_saf(archive.name))
            index_archive(&archive, folders + ordinal++);
    }
    sort_index();

    data_file_names = (const char**)malloc(sizeof(char*) * ((size_t)file_index.count + 1));
    if (!data_file_names)
        return 0;
    int n = 0;
    for (int i = 0; i < file_index.count; i++) {
        const char* name = entry_at(&file_index, i)->name;
        if (n == 0 || compare_index_names(data_file_names[n - 1], name) != 0)
            data_file_names[n++] = name;
    }
    data_file_names[n] = nullptr;
    return 1;
}

int find_index_entry(const growable_array* index, const char* name)
{
    int i = find_folder_entry(index, name, 0);
    warn_case_mismatch(index, i, name);
    return i;
}

int find_folder_entry(const growable_array* index, const char* name, int first_folder)
{
    int low = 0;
    int high = index->count;
    while (low < high) {
        int middle = low + (high - low) / 2;
        if (compare_index_names(entry_at(index, middle)->name, name) < 0)
            low = middle + 1;
        else
            high = middle;
    }
    // Equal names run on in folder order.
    while (low < index->count && entry_at(index, low)->folder_index < first_folder &&
        compare_index_names(entry_at(index, low)->name, name) == 0)
        low++;
    if (low >= index->count || compare_index_names(entry_at(index, low)->name, name) != 0)
        return -1;
    // Inside the lowest folder the exact letter case wins, as the file system itself tells
    // cases apart.
    int folder = entry_at(index, low)->folder_index;
    for (int i = low; i < index->count && entry_at(index, i)->folder_index == folder &&
         compare_index_names(entry_at(index, i)->name, name) == 0;
         i++)
        if (strcmp(entry_at(index, i)->name, name) == 0)
            return i;
    return low;
}

void warn_case_mismatch(const growable_array* index, int i, const char* name)
{
    if (i < 0 || strcmp(entry_at(index, i)->name, name) == 0)
        return;
    char warning[1024];
    snprintf(warning, sizeof warning, "Warning: case mismatch on '%.900s'", name);
    console_print(warning);
}

const char* const* list_data_files()
{
    if (!build_file_index())
        return nullptr;
    return data_file_names;
}

int describe_data_file(int i, char* buffer, int size)
{
    if (i < 0 || i >= file_index.count || size < 1)
        return 0;
    const file_index_entry* entry = entry_at(&file_index, i);
    snprintf(buffer, (size_t)size, "%s -> %s", entry->name, entry->path);
    return 1;
}

void reset_file_index()
{
    for (int i = 0; i < file_index.count; i++) {
        free((void*)entry_at(&file_index, i)->path);
        free((void*)entry_at(&file_index, i)->name);
    }
    free(file_index.items);
    file_index = growable_array{};
    free(data_file_names);
    data_file_names = nullptr;
    file_index_built = 0;
}

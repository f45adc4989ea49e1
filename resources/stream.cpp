// The stream layer: opening by real path or "@" name with the .gz/.scram/.gz.scram variants,
// numbered backups, reading through the plain, gzip and enciphered paths, plain writing.
#include "resources/stream.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/folder.h"
#include "platform/folder_listing.h"
#include "platform/log.h"
#include "platform/regular_file.h"
#include "resources/data_folders.h"
#include "resources/file_index.h"
#include "resources/scram_stream.h"
#include "resources/stream_gzip.h"

// Longest path that still takes a backup, leaving room for ".~9999~".
const int max_backup_path = 1000;
const int max_backups = 9999;
const size_t backup_block = 65536;

struct variant {
    const char* suffix;
    int gzip;
    int enciphered;
};

static const variant read_variants[] = {
    {"", 0, 0}, {".gz", 1, 0}, {".scram", 0, 1}, {".gz.scram", 1, 1}};

int is_read_mode(const char* mode)
{
    if (mode[0] == '~')
        mode++;
    return strchr(mode, 'r') && !strchr(mode, '+');
}

stream* stream_open(const char* path, const char* mode)
{
    stream* s = (stream*)malloc(sizeof(stream));
    if (!s)
        return nullptr;
    if (!open_stream_at(s, path, mode)) {
        free(s);
        return nullptr;
    }
    return s;
}

// Names from data files and peers must stay inside the search folders.
static int has_parent_component(const char* name)
{
    for (const char* p = name; *p;) {
        const char* end = strchr(p, '/');
        size_t length = end ? (size_t)(end - p) : strlen(p);
        if (length == 2 && p[0] == '.' && p[1] == '.')
            return 1;
        if (!end)
            break;
        p = end + 1;
    }
    return 0;
}

static void start_stream(stream* s, FILE* file, int32_t offset, uint32_t limit, const variant& v)
{
    s->file = file;
    s->member_offset = offset;
    s->length_limit = limit;
    s->position = 0;
    s->pushed_back = -1;
    s->gzip = v.gzip;
    s->enciphered = v.enciphered;
    s->scram = nullptr;
}

// Attaches the enciphered reader and the inflater the flags ask for, at the data's start: 1,
// 0 refused or gzip_cut_short; on failure frees what it attached.
static int start_readers(stream* s, int64_t member_size)
{
    if (s->enciphered) {
        s->scram = open_scram_stream(s->file);
        // An archive member's blocks must lie inside the member.
        if (s->scram && member_size >= 0 &&
            scram_header_size + ((int64_t)s->scram->plaintext_length + 15) / 16 * 16 >
                member_size) {
            scram_free(s->scram);
            s->scram = nullptr;
        }
        if (!s->scram)
            return 0;
    }
    int started = s->gzip ? begin_gzip_stream(s) : 1;
    if (started != 1) {
        scram_free(s->scram);
        s->scram = nullptr;
    }
    return started;
}

static void stop_readers(stream* s)
{
    if (s->gzip)
        inflateEnd(&s->inflater);
    scram_free(s->scram);
    s->scram = nullptr;
}

// A gzip member inflated whole, then set up again from its start: 1 when it is whole and matches
// its trailer, so that a member cut short, corrupt or too big is refused like a cut header and
// the next folder's copy read instead.
static int check_whole_gzip(stream* s, int64_t member_size)
{
    int whole = gzip_data_whole(s);
    stop_readers(s);
    if (!whole || fseek(s->file, s->member_offset, SEEK_SET) != 0)
        return 0;
    s->length_limit = s->compressed_length; // as the first set-up found it
    return start_readers(s, member_size) == 1;
}

// Attaches the readers the flags ask for; on failure closes all. A gzip header cut short is
// told of, as a file cut short: the other refusals are files of another kind.
static int attach_readers(stream* s, int64_t member_size, const char* file_name)
{
    if (s->gzip)
        snprintf(s->gzip_name, sizeof s->gzip_name, "%s", file_name);
    int started = start_readers(s, member_size);
    if (started == gzip_cut_short)
        report_bad_gzip("Gzip header cut short", file_name);
    if (started != 1 || (s->gzip && !check_whole_gzip(s, member_size))) {
        fclose(s->file);
        return 0;
    }
    return 1;
}

static const file_index_entry* index_entry(int i)
{
    return (const file_index_entry*)file_index.items + i;
}

// The index entry of the name in the folders first_folder..last_folder, in any letter case and
// any of the four variants: the lowest folder wins, then the variant order; -1 when none.
static int choose_index_entry(const char* name, int first_folder, int last_folder, int* variant)
{
    int chosen = -1;
    for (int v = 0; v < 4; v++) {
        std::string variant_name = std::string(name) + read_variants[v].suffix;
        int i = find_folder_entry(&file_index, variant_name.c_str(), first_folder);
        if (i < 0 || index_entry(i)->folder_index > last_folder)
            continue;
        if (chosen < 0 || index_entry(i)->folder_index < index_entry(chosen)->folder_index) {
            chosen = i;
            *variant = v;
        }
    }
    return chosen;
}

static int open_index_entry(stream* s, const char* name, int first_folder, int last_folder)
{
    int chosen_variant = 0;
    int chosen = choose_index_entry(name, first_folder, last_folder, &chosen_variant);
    if (chosen < 0)
        return 0;
    const file_index_entry* e = index_entry(chosen);
    warn_case_mismatch(
        &file_index, chosen, (std::string(name) + read_variants[chosen_variant].suffix).c_str());
    FILE* file = open_regular_file(e->path, "rb");
    if (!file)
        return 0;
    // A loose file may have grown since the index was built; only a member has a fixed size.
    int member = e->folder_index >= count_data_folders();
    start_stream(s, file, e->offset, member ? (uint32_t)e->size : unlimited_stream_length,
        read_variants[chosen_variant]);
    if (fseek(file, e->offset, SEEK_SET) != 0) {
        fclose(file);
        return 0;
    }
    std::string file_name = member ? std::string(e->path) + ":" + e->name : e->path;
    return attach_readers(s, member ? e->size : -1, file_name.c_str());
}

std::string search_folder_path(const char* name, int i)
{
    if (name[0] != '@')
        return i == 0 ? name : "";
    const char* folder = get_data_folder(i);
    if (!folder || has_parent_component(name + 1))
        return "";
    return std::string(folder) + (name + 1);
}

int open_stream_at(stream* s, const char* path, const char* mode)
{
    build_file_index();
    if (!path || !mode)
        return 0;
    if (path[0] != '@')
        return open_real_path(s, path, mode);
    const char* name = path + 1;
    if (has_parent_component(name))
        return 0;
    int reading = is_read_mode(mode);
    // One order for every read: folder by folder, the exact name first, then the index's
    // names of that folder in another letter case; the archives last.
    int folders = count_data_folders();
    for (int i = 0; i < folders; i++) {
        std::string full = search_folder_path(path, i);
        if (full.size() <= (size_t)max_stream_path && open_real_path(s, full.c_str(), mode))
            return 1;
        if (reading && open_index_entry(s, name, i, i))
            return 1;
    }
    return reading && open_index_entry(s, name, folders, INT32_MAX);
}

std::vector<std::string> search_folder_files(const char* name, int i)
{
    std::vector<std::string> files;
    std::string full = search_folder_path(name, i);
    if (full.empty() || name[0] != '@')
        return files;
    // The folder as it is now, so that a file made since the index was built counts in any
    // letter case too: the index built at the next start will fold it in.
    size_t slash = full.rfind('/');
    std::string folder = full.substr(0, slash + 1), base = full.substr(slash + 1);
    std::vector<folder_entry> entries;
    read_folder_entries(folder.c_str(), &entries);
    for (const variant& v : read_variants)
        for (const folder_entry& e : entries)
            if (e.kind == entry_file &&
                compare_index_names(e.name.c_str(), (base + v.suffix).c_str()) == 0)
                files.push_back(folder + e.name);
    // A folder on the way in another letter case: only the index knows it.
    build_file_index();
    int chosen_variant = 0;
    int chosen = choose_index_entry(name + 1, i, i, &chosen_variant);
    if (chosen >= 0 && find_path_kind(index_entry(chosen)->path) == path_regular_file &&
        std::find(files.begin(), files.end(), index_entry(chosen)->path) == files.end())
        files.push_back(index_entry(chosen)->path);
    return files;
}

int search_folder_holds(const char* name, int i) { return !search_folder_files(name, i).empty(); }

// 0 when the folders are there; else the errno of the folder that could not be made, which the
// open that follows would only report as a missing folder.
static int create_parent_folders(const char* path)
{
    const char* slash = strrchr(path, '/');
    errno = 0;
    if (!slash || slash == path ||
        create_folders(std::string(path, (size_t)(slash - path)).c_str()))
        return 0;
    return errno ? errno : ENOENT;
}

// Copies an existing file to the first free "%s.~%d~"; 1 when there was nothing to keep or
// the copy is complete. A failed copy is removed.
static int keep_backup(const char* path)
{
    FILE* old = open_regular_file(path, "rb");
    if (!old)
        return 1;
    char name[max_stream_path + 1];
    FILE* backup = nullptr;
    for (int n = 1; n <= max_backups && !backup; n++) {
        snprintf(name, sizeof name, "%s.~%d~", path, n);
        // Exclusive creation never overwrites an older backup, readable or not.
        backup = open_regular_file(name, "wbx");
        if (!backup && errno != EEXIST)
            break;
    }
    if (!backup) {
        fclose(old);
        return 0;
    }
    std::vector<unsigned char> block(backup_block);
    int ok = 1;
    for (;;) {
        size_t got = fread(block.data(), 1, block.size(), old);
        if (got > 0 && fwrite(block.data(), 1, got, backup) != got) {
            ok = 0;
            break;
        }
        if (got < block.size()) {
            ok = !ferror(old);
            break;
        }
    }
    fclose(old);
    if (fclose(backup) != 0)
        ok = 0;
    if (!ok)
        remove(name);
    return ok;
}

int open_real_path(stream* s, const char* path, const char* mode)
{
    if (!path || !mode)
        return 0;
    size_t length = strlen(path);
    if (length > (size_t)max_stream_path)
        return 0;
    int reading = is_read_mode(mode);
    int folder_error = reading ? 0 : create_parent_folders(path);
    FILE* file = nullptr;
    if (mode[0] == '~') {
        if (length > (size_t)max_backup_path || !keep_backup(path))
            return 0;
        file = open_regular_file(path, mode + 1);
    } else {
        file = open_regular_file(path, mode);
    }
    // Why the name itself did not open (a folder there, say), not why its variants did not.
    int open_error = errno;
    const char* real_mode = mode[0] == '~' ? mode + 1 : mode;
    int chosen = 0;
    std::string name = path;
    for (int v = 1; v < 4 && !file && reading; v++) {
        name = std::string(path) + read_variants[v].suffix;
        if (name.size() <= (size_t)max_stream_path - 1)
            file = open_regular_file(name.c_str(), real_mode);
        if (file)
            chosen = v;
    }
    if (!file) {
        errno = folder_error ? folder_error : open_error;
        return 0;
    }
    start_stream(s, file, 0, unlimited_stream_length, read_variants[chosen]);
    return attach_readers(s, -1, name.c_str());
}

void stream_close(stream* s)
{
    if (!s)
        return;
    if (s->gzip)
        inflateEnd(&s->inflater);
    if (s->enciphered)
        scram_free(s->scram);
    fclose(s->file);
    free(s);
}

// Next byte past the pushed-back character.
static int read_byte(stream* s)
{
    if (s->position >= s->length_limit)
        return -1;
    unsigned char c;
    if (s->gzip) {
        if (inflate_read(s, &c, 1) != 1)
            return -1;
    } else if (s->enciphered) {
        if (scram_read(s->scram, &c, 1) != 1)
            return -1;
    } else {
        int got = getc(s->file);
        if (got == EOF)
            return -1;
        c = (unsigned char)got;
    }
    s->position++;
    return c;
}

int stream_getc(stream* s)
{
    if (s->pushed_back >= 0) {
        int c = s->pushed_back;
        s->pushed_back = -1;
        return c;
    }
    return read_byte(s);
}

char* stream_gets(stream* s, char* buffer, int size)
{
    if (size < 1)
        return nullptr;
    int n = 0;
    while (n < size - 1) {
        int c = stream_getc(s);
        if (c < 0)
            break;
        buffer[n++] = (char)c;
        if (c == '\n')
            break;
    }
    if (n == 0 && size > 1)
        return nullptr;
    buffer[n] = 0;
    return buffer;
}

int stream_read(stream* s, void* buffer, uint32_t count)
{
    unsigned char* out = (unsigned char*)buffer;
    uint32_t stored = 0;
    if (count > 0 && s->pushed_back >= 0) {
        out[stored++] = (unsigned char)s->pushed_back;
        s->pushed_back = -1;
        count--;
    }
    uint32_t room = s->position < s->length_limit ? s->length_limit - s->position : 0;
    if (count > room)
        count = room;
    uint32_t got = 0;
    if (count > 0) {
        if (s->gzip)
            got = inflate_read(s, out + stored, count);
        else if (s->enciphered)
            got = scram_read(s->scram, out + stored, count);
        else
            got = (uint32_t)fread(out + stored, 1, count, s->file);
    }
    s->position += got;
    return (int)(stored + got);
}

int stream_putc(stream* s, int c) { return putc(c, s->file) != EOF; }

int stream_puts(stream* s, const char* text) { return fputs(text, s->file); }

int stream_write(stream* s, const void* data, uint32_t count)
{
    return (int)fwrite(data, 1, count, s->file);
}

int stream_printf(stream* s, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    int written = stream_vprintf(s, format, args);
    va_end(args);
    return written;
}

int stream_vprintf(stream* s, const char* format, va_list args)
{
    return vfprintf(s->file, format, args);
}

int stream_seek(stream* s, uint32_t offset)
{
    if (s->gzip || s->enciphered || offset >= s->length_limit)
        return 0;
    s->pushed_back = -1;
    s->position = offset;
    return fseek(s->file, (long)s->member_offset + (long)offset, SEEK_SET) == 0;
}

int stream_flush(stream* s) { return fflush(s->file); }

int rename_file(const char* from, const char* to)
{
    std::string from_path = search_folder_path(from, 0);
    std::string to_path = search_folder_path(to, 0);
    if (from_path.empty() || to_path.empty() || from_path.size() > (size_t)max_stream_path ||
        to_path.size() > (size_t)max_stream_path)
        return 0;
    // rename(2) replaces the target atomically: a failed rename keeps it, and renaming a
    // file onto itself leaves it alone.
    return rename(from_path.c_str(), to_path.c_str()) == 0;
}

// Whole-or-nothing saves: temporaries beside their targets, renamed into place together.
#include "resources/whole_file.h"

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <vector>

#include "platform/log.h"
#include "platform/regular_file.h"
#include "resources/console.h"
#include "resources/data_folders.h"
#include "resources/stream.h"

namespace {

const char temporary_suffix[] = ".new";
// Where an old file waits while the files saved with it are put in place.
const char aside_suffix[] = ".old";
// Numbered backups "%s.~1~" to "%s.~9999~", as the stream layer keeps them.
constexpr int max_backups = 9999;

// Why a file was not saved, as the player reads it, and the folder it happened in.
struct save_problem {
    std::string reason;
    std::string folder; // ending in '/'
};

std::string folder_of(const std::string& path)
{
    size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

std::string base_of(const std::string& path)
{
    size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

save_problem in_the_way(const std::string& path)
{
    return {base_of(path) + " is in the way", folder_of(path)};
}

// A failed system call on path (error is its errno). A folder or a file standing where the
// save needs the other is named, since the system's reason alone does not say which.
save_problem problem_at(const std::string& path, int error)
{
    if (error == EISDIR)
        return in_the_way(path);
    if (error == ENOTDIR) {
        for (std::string p = folder_of(path); p.size() > 1;) {
            p.pop_back();
            if (find_path_kind(p.c_str()) == path_regular_file)
                return in_the_way(p);
            p = folder_of(p);
        }
    }
    // A folder the save had to make was refused by the nearest one that is there.
    std::string folder = folder_of(path);
    while (folder.size() > 1 && find_path_kind(folder.c_str()) == path_missing)
        folder = folder_of(folder.substr(0, folder.size() - 1));
    return {error ? strerror(error) : "could not be written", folder};
}

void note_problem(whole_file* file, const save_problem& problem)
{
    if (!file->failure.empty())
        return;
    file->failure = problem.reason;
    file->failure_folder = problem.folder;
}

// Opens the temporary of name in search folder i (a real path only for i 0). -1 when there is
// no such folder; 0, with why in problem, when the folder does not take it; 1 when it is open.
int open_temporary(whole_file* file, const char* name, int i, save_problem* problem)
{
    std::string target = search_folder_path(name, i);
    if (target.empty())
        return -1;
    std::string temporary = target + temporary_suffix;
    if (temporary.size() > (size_t)max_stream_path) {
        *problem = problem_at(temporary, ENAMETOOLONG);
        return 0;
    }
    errno = 0;
    file->out = stream_open(temporary.c_str(), "wb");
    if (!file->out) {
        *problem = problem_at(temporary, errno);
        return 0;
    }
    file->target = target;
    file->temporary = temporary;
    file->folder = name[0] == '@' ? i : -1;
    return 1;
}

// Closes the temporary; a failed flush or sync clears ok. Synced, so a crash after the rename
// cannot leave an empty file in place of the old one.
void close_temporary(whole_file* file)
{
    if (!file->out)
        return;
    if (!sync_regular_file(file->out->file))
        fail_whole_file(file, errno);
    stream_close(file->out);
    file->out = nullptr;
}

int rename_path(const std::string& from, const std::string& to)
{
    return rename(from.c_str(), to.c_str()) == 0;
}

struct placing {
    std::string aside; // where the old target waits; empty when nothing was moved
    int placed;        // the temporary is the target now
};

// Undoes a commit that stopped part way, last file first: new files go, old ones come back.
void put_back(whole_file* files, const std::vector<placing>& steps)
{
    for (size_t k = steps.size(); k-- > 0;) {
        const whole_file& f = files[k];
        if (steps[k].placed && steps[k].aside.empty())
            remove(f.target.c_str());
        if (!steps[k].aside.empty())
            rename_path(steps[k].aside, f.target);
    }
}

void remove_temporaries(whole_file* files, int count)
{
    for (int k = 0; k < count; k++)
        if (!files[k].temporary.empty())
            remove(files[k].temporary.c_str());
}

// Closes every temporary; 0 when any was not begun or not written whole.
int close_temporaries(whole_file* files, int count, int* failed)
{
    int written = 1;
    for (int k = 0; k < count; k++) {
        close_temporary(&files[k]);
        if (!files[k].ok) {
            // A writer that cleared ok itself gave no reason.
            note_problem(&files[k], {"could not be written", folder_of(files[k].target)});
            if (written && !files[k].target.empty())
                log_printf("Can't write '%.900s': %.200s\n", files[k].target.c_str(),
                    files[k].failure.c_str());
            if (written && failed)
                *failed = k;
            written = 0;
        }
    }
    return written;
}

bool same_content(const std::string& a, const std::string& b)
{
    FILE* fa = open_regular_file(a.c_str(), "rb");
    FILE* fb = open_regular_file(b.c_str(), "rb");
    bool same = fa && fb;
    std::vector<char> block_a(65536), block_b(65536);
    while (same) {
        size_t got_a = fread(block_a.data(), 1, block_a.size(), fa);
        size_t got_b = fread(block_b.data(), 1, block_b.size(), fb);
        same = got_a == got_b && memcmp(block_a.data(), block_b.data(), got_a) == 0 &&
            !ferror(fa) && !ferror(fb);
        if (got_a < block_a.size())
            break;
    }
    if (fa)
        fclose(fa);
    if (fb)
        fclose(fb);
    return same;
}

// The first free "%s.~%d~" name; empty when all are taken.
std::string next_backup_name(const std::string& target)
{
    for (int n = 1; n <= max_backups; n++) {
        std::string name = target + ".~" + std::to_string(n) + "~";
        if (find_path_kind(name.c_str()) == path_missing)
            return name;
    }
    return std::string();
}

// Renames each temporary over its target, all of them or none. With backups every old target
// moves to its next numbered backup and stays there; without, every old one but the last waits
// aside until all are in place (the last one's rename replaces it at once and, when it fails,
// leaves it where it was). Files marked unchanged are left alone.
int place_files(
    whole_file* files, int count, const std::vector<char>& unchanged, int keep_backups, int* failed)
{
    std::vector<placing> steps;
    for (int k = 0; k < count; k++) {
        whole_file& f = files[k];
        placing step = {std::string(), 0};
        if (unchanged[k]) {
            steps.push_back(step);
            continue;
        }
        int refused = 0;
        save_problem problem;
        path_kind kind = find_path_kind(f.target.c_str());
        if (keep_backups || k < count - 1) {
            if (kind == path_regular_file) {
                std::string aside =
                    keep_backups ? next_backup_name(f.target) : f.target + aside_suffix;
                if (aside.empty()) {
                    refused = 1;
                    problem = {"no numbered backup name is free", folder_of(f.target)};
                } else if (rename_path(f.target, aside)) {
                    step.aside = aside;
                } else {
                    refused = 1;
                    problem = problem_at(aside, errno);
                }
            } else if (kind == path_other) {
                refused = 1;
                problem = in_the_way(f.target);
            }
        }
        if (!refused) {
            step.placed = rename_path(f.temporary, f.target);
            if (!step.placed)
                problem = problem_at(f.target, errno);
        }
        steps.push_back(step);
        if (!step.placed) {
            note_problem(&f, problem);
            log_printf("Can't replace '%.900s': %.200s\n", f.target.c_str(), f.failure.c_str());
            if (failed)
                *failed = k;
            put_back(files, steps);
            return 0;
        }
    }
    if (!keep_backups)
        for (const placing& step : steps)
            if (!step.aside.empty())
                remove(step.aside.c_str());
    return 1;
}

// Copies a written temporary into a new one in search folder i, where the rest of its save
// lands; 0 (logged, with its failure) when that folder does not take it.
int move_temporary(whole_file* file, int i)
{
    whole_file moved = *file;
    moved.out = nullptr;
    moved.ok = 1;
    save_problem problem;
    if (open_temporary(&moved, file->name.c_str(), i, &problem) != 1) {
        note_problem(file, problem);
        log_printf("Can't open '%.900s' for writing beside the files saved with it: %.200s\n",
            file->name.c_str(), file->failure.c_str());
        return 0;
    }
    FILE* in = open_regular_file(file->temporary.c_str(), "rb");
    if (!in)
        fail_whole_file(&moved, errno);
    std::vector<char> block(65536);
    for (size_t got = 1; in && got > 0 && moved.ok;) {
        got = fread(block.data(), 1, block.size(), in);
        whole_file_write(&moved, block.data(), got);
        if (ferror(in))
            fail_whole_file(&moved, errno);
    }
    if (in)
        fclose(in);
    close_temporary(&moved);
    if (!moved.ok) {
        log_printf("Can't write '%.900s': %.200s\n", moved.target.c_str(), moved.failure.c_str());
        remove(moved.temporary.c_str());
        note_problem(file, {moved.failure, moved.failure_folder});
        return 0;
    }
    remove(file->temporary.c_str());
    *file = moved;
    return 1;
}

// The first file that needs folder last: one that the folders before it refused. -1 when none.
int first_needing(const whole_file* files, int count, int last)
{
    for (int k = 0; k < count; k++)
        if (files[k].folder == last && !files[k].refusal.empty())
            return k;
    return -1;
}

// The "@" names of one save land in one search folder, the last that any of them needed; none
// may be left in an earlier folder, where the next read would find it first. Then the file that
// the earlier folders refused stopped the save. 0 (logged, *failed set) when the save must not go
// on.
int settle_in_one_folder(whole_file* files, int count, int* failed)
{
    int last = -1;
    for (int k = 0; k < count; k++)
        last = files[k].folder > last ? files[k].folder : last;
    int needing = first_needing(files, count, last);
    for (int k = 0; k < count; k++) {
        if (files[k].folder < 0)
            continue;
        int stopper = k;
        int ok = files[k].folder == last || move_temporary(&files[k], last);
        for (int j = 0; ok && j < last; j++) {
            if (!search_folder_holds(files[k].name.c_str(), j))
                continue;
            stopper = needing >= 0 ? needing : k;
            whole_file& s = files[stopper];
            if (needing >= 0)
                note_problem(&s, {s.refusal, s.refusal_folder});
            else
                note_problem(&s, {"an older copy would be read first", get_data_folder(j)});
            log_printf("Can't save '%.300s' in %.300s: an older copy in %.300s is read first, "
                       "and '%.300s' can't be written there (%.200s)\n",
                files[k].name.c_str() + 1, get_data_folder(last), get_data_folder(j),
                s.name.c_str() + (s.name[0] == '@'), s.failure.c_str());
            ok = 0;
        }
        if (!ok) {
            if (failed)
                *failed = stopper;
            return 0;
        }
    }
    return 1;
}

// A save that landed past the per-user folder says so, once for all its files.
void tell_saved_elsewhere(const whole_file* files, int count)
{
    std::string line = describe_saved_elsewhere(files, count);
    if (!line.empty())
        console_print_wrapped(line.c_str());
}

std::string shown_name(const whole_file& file)
{
    std::string name = base_of(file.name);
    return name[0] == '@' ? name.substr(1) : name;
}

} // namespace

int begin_whole_file(whole_file* file, const char* name)
{
    *file = whole_file();
    file->name = name;
    file->folder = -1;
    save_problem first;
    for (int i = 0;; i++) {
        save_problem problem;
        int opened = open_temporary(file, name, i, &problem);
        if (opened == 1) {
            if (i > 0) {
                file->refusal = first.reason;
                file->refusal_folder = first.folder;
                log_printf("Can't write '%.600s' in %.600s (%.200s); writing it in %.600s\n", name,
                    first.folder.c_str(), first.reason.c_str(), folder_of(file->target).c_str());
            }
            break;
        }
        if (i == 0)
            first = opened < 0 ? save_problem{"not a file name inside the game's folders", ""}
                               : problem;
        if (opened < 0) {
            note_problem(file, first);
            log_printf("Can't open '%.900s' for writing: %.200s%s%.600s%s\n", name,
                first.reason.c_str(), first.folder.empty() ? "" : " (in ", first.folder.c_str(),
                first.folder.empty() ? "" : ")");
            return 0;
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
        fail_whole_file(file, errno);
    va_end(args);
}

void whole_file_write(whole_file* file, const void* data, size_t size)
{
    if (!file->ok)
        return;
    if (size > 0x7fffffff)
        fail_whole_file(file, EFBIG);
    else if (stream_write(file->out, data, (uint32_t)size) != (int)size)
        fail_whole_file(file, errno);
}

void fail_whole_file(whole_file* file, int error)
{
    file->ok = 0;
    note_problem(file, problem_at(file->temporary, error));
}

int commit_whole_files(whole_file* files, int count)
{
    std::vector<char> unchanged(count, 0);
    int placed = close_temporaries(files, count, nullptr) &&
        settle_in_one_folder(files, count, nullptr) &&
        place_files(files, count, unchanged, 0, nullptr);
    remove_temporaries(files, count);
    if (placed)
        tell_saved_elsewhere(files, count);
    return placed;
}

int commit_whole_file(whole_file* file) { return commit_whole_files(file, 1); }

int commit_edited_files(whole_file* files, int count, int* failed)
{
    if (!close_temporaries(files, count, failed) || !settle_in_one_folder(files, count, failed)) {
        remove_temporaries(files, count);
        return 0;
    }
    // Nothing moves before every target is known to be a file that can be replaced.
    std::vector<char> unchanged(count, 0);
    for (int k = 0; k < count; k++) {
        path_kind kind = find_path_kind(files[k].target.c_str());
        if (kind == path_other) {
            note_problem(&files[k], in_the_way(files[k].target));
            log_printf("Can't replace '%.900s': %.200s\n", files[k].target.c_str(),
                files[k].failure.c_str());
            if (failed)
                *failed = k;
            remove_temporaries(files, count);
            return 0;
        }
        unchanged[k] =
            kind == path_regular_file && same_content(files[k].temporary, files[k].target);
    }
    int placed = place_files(files, count, unchanged, 1, failed);
    remove_temporaries(files, count);
    if (placed)
        tell_saved_elsewhere(files, count);
    return placed;
}

std::string failure_reason(const std::string& path, int error, std::string* folder)
{
    save_problem problem = problem_at(path, error);
    if (folder)
        *folder = problem.folder;
    return problem.reason;
}

const whole_file* stopping_file(const whole_file* files, int count)
{
    for (int k = 0; k < count; k++)
        if (!files[k].failure.empty())
            return &files[k];
    return nullptr;
}

std::string describe_failure(const whole_file& file)
{
    if (file.failure.empty())
        return std::string();
    std::string text = shown_name(file) + ": " + file.failure;
    return file.failure_folder.empty() ? text : text + " (in " + file.failure_folder + ")";
}

std::string folder_saved_elsewhere(const whole_file& file)
{
    return file.folder > 0 ? folder_of(file.target) : std::string();
}

std::string describe_saved_elsewhere(const whole_file* files, int count)
{
    if (count < 1 || folder_saved_elsewhere(files[0]).empty())
        return std::string();
    std::string line = "Saved \"" + shown_name(files[0]) + "\"";
    if (count > 1)
        line += " and " + std::to_string(count - 1) + (count > 2 ? " more files" : " more file");
    line += " in " + folder_saved_elsewhere(files[0]) + ", not in the per-user folder";
    // The file the first folder refused; the others only followed it.
    for (int k = 0; k < count; k++)
        if (!files[k].refusal.empty())
            return line + ": " + files[k].refusal +
                (files[k].refusal_folder.empty() ? "" : " (in " + files[k].refusal_folder + ")");
    return line;
}

int remove_saved_file(whole_file* file, const char* name)
{
    *file = whole_file();
    file->name = name;
    file->folder = -1;
    for (int i = count_data_folders(); i-- > 0;)
        for (const std::string& path : search_folder_files(name, i)) {
            if (remove(path.c_str()) == 0)
                continue;
            note_problem(file, problem_at(path, errno));
            log_printf("Can't remove '%.900s': %.200s\n", path.c_str(), file->failure.c_str());
            return 0;
        }
    return 1;
}

// Search folders, the marker archive check and the per-user folder; see data_folders.h.
#include "resources/data_folders.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/folder.h"
#include "platform/known_folders.h"
#include "platform/log.h"
#include "platform/memory_status.h"
#include "platform/regular_file.h"
#include "resources/console.h"
#include "resources/ripemd160.h"
#include "resources/stream.h"
#include "resources/whole_file.h"

const char marker_archive_digest[] = "b6427a2aed6feab8a2370486e9c7882b14a43313";

const int max_data_folders = 2;
const int marker_hash_limit = 1048576;

// One slot more than the folders need, for the null that ends the list.
static char* data_folders[max_data_folders + 1];
static int data_folder_count;
static int data_folders_built;
static int working_set_noted; // its one log line is written

char* join_folder_path(const char* a, const char* b)
{
    if (!a || !b)
        return nullptr;
    size_t length_a = strlen(a);
    size_t length_b = strlen(b);
    // Sized for both parts in full; collapsing slashes can only make the result shorter.
    char* joined = (char*)malloc(length_a + length_b + 1);
    if (!joined)
        return nullptr;
    size_t n = 0;
    for (const char* part : {a, b}) {
        for (const char* p = part; *p; p++) {
            char c = *p == '\\' ? '/' : *p;
            // n runs on across both parts, so the seam is collapsed as well: "/home/u/" and
            // "/Tarnel/" give "/home/u/Tarnel/".
            if (c == '/' && n > 0 && joined[n - 1] == '/')
                continue;
            joined[n++] = c;
        }
    }
    joined[n] = 0;
    return joined;
}

static void add_data_folder(const std::string& folder, const char* tail)
{
    // A folder that is unknown or cannot be joined takes no slot, so the list has no gaps.
    if (folder.empty())
        return;
    char* joined = join_folder_path(folder.c_str(), tail);
    if (joined)
        data_folders[data_folder_count++] = joined;
}

static void build_data_folders()
{
    data_folders_built = 1;
    add_data_folder(user_data_base_folder(), "/Tarnel/");
    const char* home = getenv("ZR_HOME");
    // An empty ZR_HOME counts as unset.
    if (home && home[0])
        add_data_folder(home, "/");
    else
        add_data_folder(executable_folder(), "/");
    data_folders[data_folder_count] = nullptr;
}

const char* get_data_folder(int i)
{
    if (!data_folders_built)
        build_data_folders();
    if (i < 0 || i >= data_folder_count)
        return nullptr;
    return data_folders[i];
}

int count_data_folders()
{
    // Called for its side effect: it builds the list if that has not happened yet.
    get_data_folder(0);
    return data_folder_count;
}

void reset_data_folders()
{
    working_set_noted = 0;
    for (int i = 0; i < data_folder_count; i++)
        free(data_folders[i]);
    data_folder_count = 0;
    data_folders[0] = nullptr;
    // The next get_data_folder builds the list anew. Pointers it returned earlier are dead after
    // this, since the texts were freed above.
    data_folders_built = 0;
}

static int holds_marker_archive(const char* folder)
{
    std::string path = std::string(folder) + "zzzz.saf";
    if (path.size() > (size_t)max_stream_path)
        return 0;
    FILE* file = open_regular_file(path.c_str(), "rb");
    if (!file)
        return 0;
    ripemd160_state state;
    ripemd160_init(&state);
    unsigned char piece[256];
    int hashed = 0;
    // The limit is 4096 whole pieces of 256 bytes, so full reads stop exactly on it. A shorter
    // file is hashed to its end.
    while (hashed < marker_hash_limit) {
        size_t got = fread(piece, 1, sizeof piece, file);
        if (got == 0)
            break;
        ripemd160_update(&state, piece, (int)got);
        hashed += (int)got;
    }
    fclose(file);
    ripemd160_final(&state);
    return digest_matches_hex(marker_archive_digest, state.digest);
}

int init_data_folders()
{
    // Index 0 is the per-user folder, which must exist before the log is pointed at a file inside
    // it.
    const char* user_folder = get_data_folder(0);
    if (user_folder && strlen(user_folder) <= (size_t)max_stream_path) {
        create_folders(user_folder);
        // The log takes the rest of this entry as its file's path, never as a format.
        std::string line = std::string(log_configure_prefix) + user_folder + "lastlog.txt";
        log_printf(line.c_str());
    }
    // Runs until get_data_folder returns null; the first folder with a matching archive is enough.
    for (int i = 0; const char* folder = get_data_folder(i); i++)
        if (holds_marker_archive(folder))
            return 1;
    return 0;
}

int check_user_folder_writes()
{
    const char* folder = get_data_folder(0);
    // Without a folder there is nothing to probe, and no failure is reported.
    if (!folder)
        return 1;
    // 0 means the write went through; any other value is the error that failure_reason puts into
    // words for the player.
    int error = probe_folder_writes(folder);
    if (!error)
        return 1;
    std::string reason = failure_reason(std::string(folder) + ".write-test", error, nullptr);
    std::string line = "Per-user folder not writable: " + reason + " (" + folder + ")";
    console_print_wrapped(line.c_str());
    return 0;
}

void open_user_folder()
{
    const char* user_folder = get_data_folder(0);
    if (!user_folder || strlen(user_folder) > (size_t)max_stream_path)
        return;
    create_folders(user_folder);
    std::string path = user_folder;
    // Drops the closing slashes but keeps the last character, so that the root folder stays "/".
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    if (!show_folder_in_desktop(path.c_str()))
        log_printf("Can't start xdg-open to show %s\n", path.c_str());
}

void set_working_set()
{
    // Linux sizes a process's resident set itself, so there is nothing to request; say so once.
    if (working_set_noted)
        return;
    working_set_noted = 1;
    uint64_t total = physical_memory_bytes();
    if (total < 67108864)
        log_printf("Working set left alone - less than 64 MB physical memory\n");
    else
        log_printf("Working set left alone - %u MB physical memory, managed by the system\n",
            (unsigned)(total >> 20));
}

// Temporary search folders for tests.
#include "support/data_folders_fixture.h"

#include "resources/data_folders.h"
#include "resources/file_index.h"
#include "support/file_fixture.h"
#include "support/log_capture.h"

#include <cstdlib>
#include <filesystem>

namespace {

// Builds search folders in temporary places and makes the game's lookup resolve into them. The
// public use_ functions differ only in the data folder they pass to use_folders. That sets the
// environment first and resets the file index and folder list after, so what is rebuilt follows
// the new values.
test_folders use_folders(const std::string& data)
{
    std::string root = temporary_path("folders");
    std::filesystem::create_directories(root + "/xdg");
    setenv("XDG_DATA_HOME", (root + "/xdg").c_str(), 1);
    setenv("ZR_HOME", data.c_str(), 1);
    reset_file_index();
    reset_data_folders();
    // As the game spells them, with runs of '/' collapsed.
    test_folders folders;
    folders.user = get_data_folder(0);
    folders.data = get_data_folder(1);
    // The user folder's path is known only once get_data_folder has composed it, so it is created
    // last.
    std::filesystem::create_directories(folders.user);
    return folders;
}

} // namespace

test_folders use_test_folders()
{
    std::string data = temporary_path("data");
    std::filesystem::create_directories(data);
    return use_folders(data);
}

test_folders use_game_data_folders() { return use_folders(TARNEL_DATA_DIR); }

test_folders use_copied_game_data_folders()
{
    std::string data = temporary_path("data");
    std::filesystem::copy(TARNEL_DATA_DIR, data, std::filesystem::copy_options::recursive);
    return use_folders(data);
}

void write_test_file(const std::string& path, const std::string& bytes)
{
    std::filesystem::path p(path);
    // A bare file name has no parent folder to create.
    if (p.has_parent_path())
        std::filesystem::create_directories(p.parent_path());
    write_whole_file(path, bytes);
}

std::string read_test_file(const std::string& path) { return read_whole_file(path); }

std::string test_bytes(size_t n, unsigned seed)
{
    std::string bytes(n, 0);
    unsigned x = seed * 2654435761u + 1;
    for (size_t i = 0; i < n; i++) {
        x = x * 1103515245u + 12345u;
        // Words and line breaks compress like real data files, not like noise.
        unsigned r = (x >> 16) % 40;
        // Of 40 values, 0 to 25 give letters, 26 to 35 spaces, 36 to 38 the digits 6 to 8, and 39
        // a line break.
        bytes[i] = r < 26 ? char('a' + r) : r < 36 ? ' ' : r < 39 ? char('0' + r % 10) : '\n';
    }
    return bytes;
}

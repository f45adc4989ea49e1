// Log capture for tests through the log's own configuration path.
#include "support/log_capture.h"

#include "platform/log.h"
#include "support/file_fixture.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>
#include <unistd.h>

namespace {

std::string capture_path;

// Every temporary name of a test process lies in a folder made for that process alone: process
// ids come round again, and what an earlier run left under the same id must not show up here.
struct process_folder {
    std::string path;
    pid_t owner = 0;

    ~process_folder()
    {
        // A death test's forked child shares this record but not the folder.
        if (!path.empty() && owner == getpid()) {
            std::error_code ignored;
            std::filesystem::remove_all(path, ignored);
        }
    }
};

process_folder temporary_folder;

// Drops every "[h:mm:ss.hh] " that the log puts before an entry.
std::string without_stamps(const std::string& text)
{
    std::string out;
    size_t i = 0;
    while (i < text.size()) {
        size_t j = i;
        if (text[j] == '[') {
            j++;
            while (j < text.size() && isdigit((unsigned char)text[j]))
                j++;
            const char* tail = ":dd:dd.dd] ";
            bool matched = j > i + 1;
            for (int k = 0; matched && tail[k]; k++, j++) {
                char c = j < text.size() ? text[j] : 0;
                matched = tail[k] == 'd' ? isdigit((unsigned char)c) != 0 : c == tail[k];
            }
            if (matched) {
                i = j;
                continue;
            }
        }
        out.push_back(text[i++]);
    }
    return out;
}

} // namespace

std::string temporary_path(const char* name)
{
    static int serial = 0;
    if (temporary_folder.path.empty()) {
        std::string pattern = testing::TempDir() + "/tarnel_XXXXXX";
        if (mkdtemp(pattern.data())) {
            temporary_folder.path = pattern;
            temporary_folder.owner = getpid();
        }
        EXPECT_FALSE(temporary_folder.path.empty()) << "no temporary folder";
    }
    // The process id keeps a forked child's names apart from its parent's.
    std::string folder = temporary_folder.path.empty() ? testing::TempDir() : temporary_folder.path;
    std::string path =
        folder + "/" + std::to_string(getpid()) + "_" + std::to_string(serial++) + "_" + name;
    remove(path.c_str());
    return path;
}

void begin_log_capture()
{
    close_log();
    game_log = log_state{nullptr, 0, 1};
    unsetenv("ZEPL_LOGFILE");
    unsetenv("ZEPL_LOGFILE_FLAGS");
    capture_path = temporary_path("log.txt");
    std::string configure = std::string(log_configure_prefix) + capture_path;
    log_printf(configure.c_str());
}

std::string captured_log()
{
    if (game_log.file)
        fflush(game_log.file);
    return captured_log_on_disk();
}

std::string captured_log_on_disk() { return without_stamps(read_whole_file(capture_path)); }

void end_log_capture()
{
    close_log();
    game_log = log_state{nullptr, 0, 1};
    remove(capture_path.c_str());
}

// Test files through the C library, so that the code under test is the only stream user.
#include "support/file_fixture.h"

#include <linux/capability.h>
#include <stdio.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <initializer_list>

#include <gtest/gtest.h>

#include "platform/folder.h"
#include "resources/stream.h"
#include "support/log_capture.h"

// A failed creation is reported but the path is still returned, since EXPECT, unlike ASSERT, lets
// a function with a result go on.
std::string make_temporary_folder(const char* name)
{
    std::string path = temporary_path(name);
    EXPECT_TRUE(create_folders(path.c_str())) << path;
    return path;
}

// The ASSERT leaves only this function when the file does not open, so the caller runs on with the
// test marked failed.
void write_whole_file(const std::string& path, const std::string& bytes)
{
    FILE* file = fopen(path.c_str(), "wb");
    ASSERT_NE(file, nullptr) << path;
    EXPECT_EQ(fwrite(bytes.data(), 1, bytes.size(), file), bytes.size());
    fclose(file);
}

std::string read_whole_file(const std::string& path)
{
    FILE* file = fopen(path.c_str(), "rb");
    if (!file)
        return std::string();
    std::string bytes;
    char buffer[65536];
    size_t got;
    // Appending by count keeps zero bytes, so binary files come back whole; fread gives 0 at the
    // end of the file and ends the loop.
    while ((got = fread(buffer, 1, sizeof buffer, file)) > 0)
        bytes.append(buffer, got);
    fclose(file);
    return bytes;
}

bool file_exists(const std::string& path)
{
    FILE* file = fopen(path.c_str(), "rb");
    if (file)
        fclose(file);
    return file != nullptr;
}

stream* open_text_stream(const std::string& text)
{
    // The file stays in the temporary folder after the stream is closed; each call takes a new
    // path, so two texts can be open at once.
    std::string path = temporary_path("text");
    write_whole_file(path, text);
    return stream_open(path.c_str(), "rb");
}

std::string without_log_header(const std::string& log)
{
    std::string out;
    size_t start = 0;
    while (start < log.size()) {
        size_t end = log.find('\n', start);
        // end becomes the start of the next line, so the newline stays with its line. A last line
        // without a newline runs to the end of the text, which also ends the loop.
        end = end == std::string::npos ? log.size() : end + 1;
        std::string line = log.substr(start, end - start);
        if (line.compare(0, 8, "Logfile ") != 0 && line.compare(0, 5, "ZEPL ") != 0)
            out += line;
        start = end;
    }
    return out;
}

std::set<std::string> names_in(const std::string& folder)
{
    std::set<std::string> names;
    // Checked first because directory_iterator throws on a path that is no folder.
    if (std::filesystem::is_directory(folder))
        for (const auto& entry : std::filesystem::directory_iterator(folder))
            names.insert(entry.path().filename().string());
    return names;
}

void with_permissions_enforced(const std::function<void()>& fn)
{
    __user_cap_header_struct header = {_LINUX_CAPABILITY_VERSION_3, 0};
    // Version 3 capability sets are 64 bits wide, split over two 32-bit records, so the kernel
    // fills both elements; pid 0 in the header means the calling thread.
    __user_cap_data_struct saved[2] = {}, lowered[2];
    ASSERT_EQ(syscall(SYS_capget, &header, saved), 0);
    lowered[0] = saved[0];
    lowered[1] = saved[1];
    // Only the effective set is lowered: the permitted one lets it be raised again.
    for (int c : {CAP_DAC_OVERRIDE, CAP_DAC_READ_SEARCH, CAP_FOWNER})
        lowered[c / 32].effective &= ~(1u << (c % 32));
    ASSERT_EQ(syscall(SYS_capset, &header, lowered), 0);
    fn();
    EXPECT_EQ(syscall(SYS_capset, &header, saved), 0);
}

void with_file_size_limit(long bytes, const std::function<void()>& fn)
{
    rlimit saved;
    getrlimit(RLIMIT_FSIZE, &saved);
    rlimit small = saved;
    // Only the soft limit moves. The hard one stays, so the old value can be set again without
    // privileges.
    small.rlim_cur = bytes;
    // A write past the limit then fails instead of ending the process.
    void (*previous)(int) = signal(SIGXFSZ, SIG_IGN);
    setrlimit(RLIMIT_FSIZE, &small);
    fn();
    // The limit goes back before the signal's old handling does, so no write can meet the small
    // limit with SIGXFSZ in force.
    setrlimit(RLIMIT_FSIZE, &saved);
    signal(SIGXFSZ, previous);
}

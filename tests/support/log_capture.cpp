// Log capture for tests through the log's own configuration path.
#include "support/log_capture.h"

#include "platform/log.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <gtest/gtest.h>
#include <unistd.h>

namespace {

std::string capture_path;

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
    std::string path = testing::TempDir() + "/tarnel_" + std::to_string(getpid()) + "_" +
                       std::to_string(serial++) + "_" + name;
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
    std::string text;
    FILE* file = fopen(capture_path.c_str(), "rb");
    if (!file)
        return text;
    char buffer[4096];
    size_t got;
    while ((got = fread(buffer, 1, sizeof buffer, file)) > 0)
        text.append(buffer, got);
    fclose(file);
    return without_stamps(text);
}

void end_log_capture()
{
    close_log();
    game_log = log_state{nullptr, 0, 1};
    remove(capture_path.c_str());
}

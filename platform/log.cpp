// Log file: configuration on first use, control messages, stamps and commit to disk.
#include "platform/log.h"

#include "platform/clock.h"

#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <unistd.h>

// The three log calls share game_log under one lock; it starts without a file, unconfigured and
// with flushing on. log_printf sorts each message in turn: null closes the log, the first other
// message runs configure_log, control messages change the flush flag, and the rest reach
// write_entry. Closing leaves configured set, so the file is not opened again.
log_state game_log = {nullptr, 0, 1};

const char* const log_flush_message = "\x13"
                                      "FLUSH";
const char* const log_noflush_message = "\x13"
                                        "NOFLUSH";
const char* const log_configure_prefix = "ZEPL_LOGFILE=";

namespace {

// The audio thread logs too, so entries are serialised.
std::recursive_mutex log_lock;

void write_entry(const char* format, va_list args)
{
    if (!game_log.file)
        return;
    int s, us;
    get_time(&s, &us);
    // For s = 3725 and us = 250000 the stamp is [1:02:05.25].
    fprintf(game_log.file, "[%d:%02d:%02d.%02d] ", s / 3600, (s / 60) % 60, s % 60, us / 10000);
    vfprintf(game_log.file, format, args);
    if (game_log.flush) {
        fflush(game_log.file);
        fsync(fileno(game_log.file));
    }
}

void write_plain(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    write_entry(format, args);
    va_end(args);
}

void configure_log(const char* in_band_path)
{
    const char* path = getenv("ZEPL_LOGFILE");
    const char* flags = getenv("ZEPL_LOGFILE_FLAGS");
    if (!path)
        path = in_band_path;
    // Set before anything can fail, so a missing or unopenable path is not tried again.
    game_log.configured = 1;
    if (!path)
        return;
    const char* mode = "w";
    if (strncmp(path, ">>", 2) == 0) {
        path += 2;
        mode = "a";
    } else if (path[0] == '>') {
        path += 1;
    }
    if (flags)
        mode = flags;
    game_log.file = fopen(path, mode);
    write_plain("Logfile \"%s\" opened\n", path);
    write_plain("ZEPL 0.31\n");
}

} // namespace

void log_printf(const char* format, ...)
{
    std::lock_guard<std::recursive_mutex> hold(log_lock);
    if (!format) {
        close_log();
        return;
    }
    size_t prefix_length = strlen(log_configure_prefix);
    int in_band = strncmp(format, log_configure_prefix, prefix_length) == 0;
    if (!game_log.configured) {
        // An ordinary first entry configures from the environment alone and is then still written.
        configure_log(in_band ? format + prefix_length : nullptr);
        if (in_band)
            return;
    }
    // A late configuration message is swallowed too: its path must never act as a format.
    if (in_band)
        return;
    if (format[0] == log_control_byte) {
        if (strcmp(format, log_flush_message) == 0)
            game_log.flush = 1;
        else if (strcmp(format, log_noflush_message) == 0)
            game_log.flush = 0;
        return;
    }
    va_list args;
    va_start(args, format);
    write_entry(format, args);
    va_end(args);
}

void commit_log()
{
    std::lock_guard<std::recursive_mutex> hold(log_lock);
    if (game_log.file)
        fflush(game_log.file);
}

void close_log()
{
    // log_printf already holds the lock when it closes the log, hence the recursive mutex.
    std::lock_guard<std::recursive_mutex> hold(log_lock);
    if (game_log.file)
        fclose(game_log.file);
    game_log.file = nullptr;
}

// The time-stamped log file of the whole program. Configured by its first entry (normally the
// in-band "ZEPL_LOGFILE=" message); entries are committed to disk while the flush flag is on.
#pragma once
#include <cstdio>

struct log_state {
    FILE* file;     // null: entries are discarded
    int configured; // set by the first entry, whatever its outcome
    int flush;      // commit every entry to disk
};

extern log_state game_log;

// Control messages: never written, they turn the flush flag on and off around level loads.
constexpr char log_control_byte = 0x13;
extern const char* const log_flush_message;
extern const char* const log_noflush_message;
// An entry starting with this configures the log file; its rest is a path, never a format.
extern const char* const log_configure_prefix;

void log_printf(const char* format, ...) __attribute__((format(printf, 1, 2)));
// Hands the entries written so far to the file, flush flag or not.
void commit_log();
void close_log();

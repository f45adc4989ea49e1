// Sends the log to a fresh temporary file for one test and reads back what was written.
#pragma once
#include <string>

// Resets the log and configures it, through its in-band message, to a new temporary file.
void begin_log_capture();
// The log text so far, with the time stamps removed.
std::string captured_log();
// What the log file holds now, its buffer left alone, with the time stamps removed.
std::string captured_log_on_disk();
void end_log_capture();
// A fresh path under the test's temporary folder (the file does not exist yet).
std::string temporary_path(const char* name);

// Files made and read back by tests: whole-file writes and reads, a fresh folder, and a text
// opened as a stream.
#pragma once

#include <functional>
#include <set>
#include <string>

struct stream;

// A new empty folder under the test's temporary folder.
std::string make_temporary_folder(const char* name);
void write_whole_file(const std::string& path, const std::string& bytes);
// The file's bytes, or an empty string when it does not open.
std::string read_whole_file(const std::string& path);
bool file_exists(const std::string& path);
// The names of the entries of a folder; none when it is not one.
std::set<std::string> names_in(const std::string& folder);
// Runs fn as on a full disk: no file the process writes grows past bytes meanwhile.
void with_file_size_limit(long bytes, const std::function<void()>& fn);
// Runs fn with the folders' and files' modes in force for this thread, root's override of them
// dropped meanwhile, so that a folder of mode 555 refuses new files as it does for a player.
void with_permissions_enforced(const std::function<void()>& fn);
// The text written to a temporary file and opened for reading; the caller closes it.
stream* open_text_stream(const std::string& text);

// The log text without the lines that opening the log writes.
std::string without_log_header(const std::string& log);

// Writing a track's text files so that a failed write never replaces the good file: the text
// goes to a file beside it, which takes the file's place only when all of it was written.
#pragma once
#include <string>

struct stream;

struct track_file_writer {
    stream* out;
    std::string name;
    std::string temporary;
    int ok; // cleared by any failed write
};

// 0 when the file beside name cannot be opened.
int begin_track_file(track_file_writer* writer, const char* name);
// printf into the file; a short write clears ok.
void write_track_text(track_file_writer* writer, const char* format, ...)
    __attribute__((format(printf, 2, 3)));
// Closes and, when everything was written, renames it over the named file; 1 on success.
int finish_track_file(track_file_writer* writer);
// "@" + track_folder + "/" + file name.
std::string track_file_name(const char* file_name);

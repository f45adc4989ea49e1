// Whole-or-nothing saves, for every file the game writes: each file is written beside its
// target, in the search folder where the write lands, and takes the target's place by a
// rename there only once all of it is written. Several files saved together are committed as
// one, in one folder: a failure leaves every old file, never a mix of old and new, and no
// temporary behind.
#pragma once

#include <cstddef>
#include <string>

struct stream;

struct whole_file {
    stream* out;           // the temporary, open while it is written; null once closed
    std::string target;    // real path of the file it replaces
    std::string temporary; // real path of the temporary beside the target
    int ok;                // cleared by any failed write
    std::string name;      // the name saved, an "@" name or a real path
    int folder;            // the search folder of an "@" name's target; -1 for a real path
    // Why the file stopped its save, for the player: the system's reason or the file in the way,
    // and the folder it happened in (ending in '/'). Empty while nothing stopped it.
    std::string failure;
    std::string failure_folder;
    // The same for the first search folder, when it did not take the temporary and a later one
    // did.
    std::string refusal;
    std::string refusal_folder;
};

// Step one: opens a temporary beside name. An "@" name lands in the first search folder that
// opens the temporary for writing, creating its parent folders; each folder that refuses it is
// logged. 0 (ok cleared, logged, the first folder's refusal its failure) when no folder takes it.
int begin_whole_file(whole_file* file, const char* name);
// Formatted or raw output into the temporary; a failed write clears ok.
void whole_file_printf(whole_file* file, const char* format, ...)
    __attribute__((format(printf, 2, 3)));
void whole_file_write(whole_file* file, const void* data, size_t size);
// A writer's own failure with its errno (0 when it has none): clears ok and keeps why.
void fail_whole_file(whole_file* file, int error);
// Step two: closes the temporaries and, when every one was begun and written, renames each over
// its target, all of them or none; a save that landed past the per-user folder says where
// (describe_saved_elsewhere), on screen and in the log. The "@" names of one commit land in one search folder: the
// last one that any of them needed, where the others are copied. A commit refuses, with nothing
// moved, when an earlier search folder holds a file of it, which the next read would take in
// place of the new one. Every temporary is gone afterwards, on success as on failure. 1 on
// success; a failure logs the file that stopped the save.
int commit_whole_files(whole_file* files, int count);
int commit_whole_file(whole_file* file);
// The same for a save the player asks for: a file whose new content equals its target is left
// alone, and every target that is replaced is kept as its next numbered backup ("%s.~%d~").
// Every target is checked before anything moves. On failure *failed (when given) is the index
// of the file that stopped the save.
int commit_edited_files(whole_file* files, int count, int* failed);

// Why a write, open or rename on path failed (error is its errno), as the player reads it: the
// file or folder in the way by name ("terrain.png.new is in the way"), else the system's reason;
// *folder (when given) is where it happened, ending in '/'.
std::string failure_reason(const std::string& path, int error, std::string* folder);
// The file of a failed save that stopped it: the first with a failure; null when none has one.
const whole_file* stopping_file(const whole_file* files, int count);
// For the player: "terrain.png: terrain.png.new is in the way (in /home/.../riverside/)";
// empty when the file has no failure.
std::string describe_failure(const whole_file& file);
// The folder an "@" name was saved in when it is not the first search folder (the per-user
// folder); empty when it is, or for a real path.
std::string folder_saved_elsewhere(const whole_file& file);
// What a commit posts when its files landed past the per-user folder, which the player would
// look in: 'Saved "results.txt" in /.../data/, not in the per-user folder: Read-only file system
// (in /.../Tarnel/)'; empty when they landed there.
std::string describe_saved_elsewhere(const whole_file* files, int count);

// Removes the files of an "@" name that a read would find (search_folder_files), the last search
// folder first, so that until the first folder's copy goes a read still finds the same file. 1
// when none is left; else 0, logged, with why in file (describe_failure) and the earlier folders'
// files left as they are.
int remove_saved_file(whole_file* file, const char* name);

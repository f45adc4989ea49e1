// The sample track's edinfo: the editor's gradients for the track, through the editor's own
// writer.
#pragma once

// folder is the data folder, without a trailing '/'. 1 when the file was written.
int write_sample_track_edinfo(const char* folder);

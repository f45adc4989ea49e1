// The text header of a demo file, both ways: written from the riders of a recording, read into
// the demo session and demo_rider_tables for playback.
#pragma once

struct stream;

// "ZR06 ..." with the race values, the track and each listed slot's rider. Fields lose line feeds
// and '|' and are cut to a length the reader takes whole.
void write_demo_header(stream* out, const int* slots, int count);
// Reads the header, counting its bytes into demo.header_length. Fills demo.version,
// demo.rider_count, demo.track_name and the rider tables; the race values go to the three
// outputs (laps left alone when the first line gives none). 0 and the fault's text when the
// header is unreadable or a number is out of range; the track is not checked here.
int read_demo_header(stream* in, int* time_limit, int* laps, int* start_tick, const char** fault);

// What the frame loop takes from a drawn frame before it is shown: the raw video stream on
// standard output (--record-video) and screenshots. Both read the back buffer before the swap.
#pragma once

// The next screenshot's number; 0 until the first screenshot looks for the highest one saved.
extern int screenshot_counter;

// Writes the frame as one P6 picture to standard output; a failed write (the reader has gone)
// ends the capture.
void write_video_frame(int width, int height);
// The Screenshot key: the next drawn frame is saved.
void request_screenshot();
// Saves the frame as the next "@screenshot%03d.png" when one was asked for, and says so, or that
// it was not saved and why; a number whose file was not written is taken again next time.
void take_pending_screenshot(int width, int height);

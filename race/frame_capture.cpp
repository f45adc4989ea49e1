// Reading the back buffer as 8-bit RGB rows for the video stream and screenshots.
#include "race/frame_capture.h"

#include "platform/log.h"
#include "race/command_line.h"
#include "resources/console.h"
#include "resources/file_index.h"
#include "resources/png_image.h"
#include "resources/whole_file.h"

#include <GL/gl.h>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

// Copies the drawn frame from OpenGL into a malloc'd RGB buffer and turns it into either a P6
// picture on standard output or a numbered PNG file. A screenshot takes two steps: the request
// only sets a flag, and the call made later with the frame's size finds the flag and saves. Both
// outputs get their pixels from read_frame and must free them, and both treat a null buffer as a
// failure to read.
int screenshot_counter = 0;

namespace {

int screenshot_pending = 0;

// Rows bottom first, packed; null when the memory cannot be had.
unsigned char* read_frame(int width, int height)
{
    if (width < 1 || height < 1)
        return nullptr;
    unsigned char* pixels = static_cast<unsigned char*>(malloc(size_t(width) * height * 3));
    if (pixels)
        glReadPixels(0, 0, width, height, GL_RGB, GL_UNSIGNED_BYTE, pixels);
    return pixels;
}

// The highest number of a screenshot the data folders already hold.
int highest_screenshot_number()
{
    int highest = 0;
    const char* const* names = list_data_files();
    for (int i = 0; names && names[i]; i++) {
        unsigned number;
        // "screenshot012.png" gives 12; what follows the digits is not looked at. The limit of a
        // million keeps the cast to int in range.
        if (sscanf(names[i], "screenshot%u", &number) == 1 && number < 1000000 &&
            int(number) > highest)
            highest = int(number);
    }
    return highest;
}

} // namespace

void write_video_frame(int width, int height)
{
    unsigned char* pixels = read_frame(width, height);
    if (!pixels)
        return;
    // Cleared first, so that a failure that sets no errno is told in general words and not with an
    // older error's text.
    errno = 0;
    bool written = printf("P6\n%d %d\n255\n", width, height) > 0;
    size_t row = size_t(width) * 3;
    // The buffer starts with the bottom row and P6 with the top one, so the rows go out from the
    // last to the first.
    for (int y = height - 1; written && y >= 0; y--)
        written = fwrite(pixels + row * y, 1, row, stdout) == row;
    written = written && fflush(stdout) == 0;
    // Taken before free and the console calls, which may change errno.
    int error = errno;
    free(pixels);
    if (!written) {
        launch.record_video = 0;
        std::string line = std::string("Video capture stopped: standard output: ") +
            (error ? strerror(error) : "could not be written");
        console_print_wrapped(line.c_str());
    }
}

void request_screenshot() { screenshot_pending = 1; }

void take_pending_screenshot(int width, int height)
{
    if (!screenshot_pending)
        return;
    // The request ends here whether or not the save works, so a failing disk is not tried again at
    // the next frame.
    screenshot_pending = 0;
    int number;
    if (screenshot_counter <= 0) {
        int highest = highest_screenshot_number();
        // With 12 as the highest number held, this picture gets 13 and the counter goes to 14.
        // With none held they are 1 and 2, so later screenshots skip the search.
        if (highest > screenshot_counter)
            screenshot_counter = highest;
        number = screenshot_counter + 1;
        screenshot_counter = number + 1;
    } else {
        number = screenshot_counter++;
    }
    char name[64];
    snprintf(name, sizeof name, "@screenshot%03d.png", number);
    whole_file file;
    int saved = 0;
    unsigned char* pixels = read_frame(width, height);
    if (pixels) {
        begin_whole_file(&file, name);
        write_png_rgb_into(&file, pixels, width, height);
        saved = commit_whole_file(&file);
        free(pixels);
    }
    if (saved) {
        // Saved past the per-user folder, the save itself said where.
        if (folder_saved_elsewhere(file).empty())
            console_print_wrapped((std::string("Saved \"") + (name + 1) + "\"").c_str());
        return;
    }
    // The number stays free for the next screenshot.
    screenshot_counter = number;
    std::string message = "Screenshot not saved: " +
        (pixels ? describe_failure(file) : std::string("no memory to read the frame"));
    console_print_wrapped(message.c_str());
}

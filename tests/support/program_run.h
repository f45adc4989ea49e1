// Runs the tarnel program as a player would: a process of its own with its own environment, its
// standard output and error collected, and, for window runs, an X server of its own.
#pragma once
#include <string>
#include <sys/types.h>
#include <vector>

struct program_process {
    pid_t pid = -1;
    int out = -1; // read ends of its standard output and error
    int err = -1;
};

struct program_result {
    int status = -1; // -1 when it had to be killed
    std::string out;
    std::string err;
};

// env entries "NAME=value" set a variable, "NAME" alone removes it; the rest is inherited. A
// window run (env sets DISPLAY) under AddressSanitizer preloads the GL driver: unloaded when the
// window closes, the driver's own leaks found at exit would carry return addresses that no
// suppression can name.
program_process start_program(
    const std::vector<std::string>& args, const std::vector<std::string>& env);
// Any other program (a path) the same way.
program_process start_executable(const std::string& path, const std::vector<std::string>& args,
    const std::vector<std::string>& env);
// Collects the output until the process ends; kills it after seconds.
program_result finish_program(program_process* process, double seconds);
// Both at once.
program_result run_program(
    const std::vector<std::string>& args, const std::vector<std::string>& env, double seconds);

// An Xvfb server with one small screen, stopped with the record.
struct own_x_server {
    own_x_server(int width, int height);
    ~own_x_server();
    own_x_server(const own_x_server&) = delete;
    own_x_server& operator=(const own_x_server&) = delete;
    std::string display; // ":N", empty when it did not start
    pid_t pid = -1;
};

// The environment of a window run: the per-user folder in home, the generated game data, the
// display given, and no sound device.
std::vector<std::string> window_run_env(const std::string& home, const std::string& display);

// Runs a command line (xdotool) against the display; its exit status.
int run_x_command(const std::string& display, const std::vector<std::string>& args);
// Waits until the file holds the text, up to seconds; 1 when it does.
int wait_for_text(const std::string& path, const std::string& text, double seconds);

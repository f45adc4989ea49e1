// Runs the tarnel program as a player would: a process of its own with its own environment, its
// standard output and error collected, and, for window runs, an X server of its own with its
// screen read back and keys typed into the game's window. Every time given is the seconds a
// plain build needs (support/deadline.h stretches it).
#pragma once
#include <functional>
#include <string>
#include <sys/types.h>
#include <vector>

// Seconds of a plain build for the program to start or load.
constexpr double program_time_limit = 60;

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
// The tests' race server program (TARNEL_TEST_SERVER) with these arguments and environment
// entries besides ZR_HOME, running for seconds x time_scale(); the port it printed, 0 when it
// printed none.
int start_race_server(program_process* server, const std::vector<std::string>& args, double seconds,
    const std::vector<std::string>& env = {});
// Collects the output until the process ends; kills it after seconds.
program_result finish_program(program_process* process, double seconds);
// Stops the program as Ctrl+C in its terminal would (SIGINT), then finishes it as above.
program_result interrupt_program(program_process* process, double seconds);
// Reads the process's standard output onto out until enough(out) holds, the output ends or
// seconds have passed; whether enough held (asked once after each read).
bool read_output_until(program_process* process, std::string* out,
    const std::function<bool(const std::string&)>& enough, double seconds);
// Both at once.
program_result run_program(
    const std::vector<std::string>& args, const std::vector<std::string>& env, double seconds);

// An Xvfb server with one small screen, stopped with the record. It never resets: a server
// that resets when its last client leaves (a screen capture, say) refuses a client that is
// connecting just then, such as the game opening its window.
struct own_x_server {
    own_x_server(int width, int height);
    ~own_x_server();
    own_x_server(const own_x_server&) = delete;
    own_x_server& operator=(const own_x_server&) = delete;
    // What the server wrote to its standard error so far, for a failed test to show.
    std::string errors() const;
    std::string display; // ":N", empty when it did not start
    pid_t pid = -1;
    std::string errors_path;
};

// The environment of a window run: the per-user folder in home, the generated game data, the
// display given, and no sound device.
std::vector<std::string> window_run_env(const std::string& home, const std::string& display);

// Runs a command line (xdotool) against the display; its exit status, -1 when it had to be
// stopped after 60 seconds.
int run_x_command(const std::string& display, const std::vector<std::string>& args);
// Waits until the file holds the text, up to seconds; 1 when it does.
int wait_for_text(const std::string& path, const std::string& text, double seconds);
// Whether the process has ended, asked without reaping it (finish_program does that).
bool still_running(const program_process& process);

// A picture of a whole X screen, rows from the top, three bytes a pixel.
struct screen_picture {
    int width = 0, height = 0;
    std::string rgb;
    const unsigned char* at(int x, int y) const
    {
        return reinterpret_cast<const unsigned char*>(rgb.data()) + (size_t(y) * width + x) * 3;
    }
};
// The picture of a P6 text (as xwdtopnm and the video capture write it) starting at from; false
// when no whole picture is there. end, when given, is where the picture's bytes end.
bool parse_ppm(const std::string& text, size_t from, screen_picture* out, size_t* end = nullptr);
// The display's screen as the player sees it (xwd -root).
bool capture_screen(const std::string& display, screen_picture* out);
// Captures the screen until ready holds for a picture, up to seconds; the last picture goes
// into last when given.
bool wait_for_screen(const std::string& display,
    const std::function<bool(const screen_picture&)>& ready, double seconds,
    screen_picture* last = nullptr);
// Types keys (xdotool key names, space-separated) into the game's window once it has one; 0
// when xdotool did.
int type_keys(const std::string& display, const std::string& keys);
// The same with another xdotool key command: "keydown" holds the keys, "keyup" lets them go.
int key_action(const std::string& display, const std::string& action, const std::string& keys);

// Starting, feeding and reaping the program and its X server.
#include "support/program_run.h"

#include "support/deadline.h"
#include "support/file_fixture.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {

using steady = std::chrono::steady_clock;

// Starts from this process's environment and applies the changes in order. Each one first removes
// the entries of its name, so of two changes to one variable the later wins; a change without "="
// adds nothing back.
std::vector<std::string> merged_environment(const std::vector<std::string>& changes)
{
    std::vector<std::string> result;
    for (char** e = environ; *e; e++)
        result.push_back(*e);
    for (const std::string& change : changes) {
        std::string name = change.substr(0, change.find('='));
        for (size_t i = 0; i < result.size();) {
            // The "=" is part of the comparison, so a change to HOME leaves a variable such as
            // HOME_DIR alone. After an erase i stays put, since the next entry has moved into its
            // place.
            if (result[i].compare(0, name.size() + 1, name + "=") == 0)
                result.erase(result.begin() + long(i));
            else
                i++;
        }
        if (change.find('=') != std::string::npos)
            result.push_back(change);
    }
    return result;
}

// The program is looked up on the PATH when its name has no slash. The pointer arrays point into
// args and merged, which must stay unchanged until the call returns. A failed start gives -1.
pid_t spawn(const std::vector<std::string>& args, const std::vector<std::string>& env,
    posix_spawn_file_actions_t* actions)
{
    std::vector<char*> argv, envp;
    for (const std::string& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    std::vector<std::string> merged = merged_environment(env);
    for (const std::string& e : merged)
        envp.push_back(const_cast<char*>(e.c_str()));
    envp.push_back(nullptr);
    pid_t pid;
    if (posix_spawnp(&pid, argv[0], actions, nullptr, argv.data(), envp.data()) != 0)
        return -1;
    return pid;
}

// Makes one read of at most 65536 bytes. At the end of the output, or on a real error, it closes
// the descriptor and sets it to -1, which later calls skip and poll ignores.
void drain(int* fd, std::string* into)
{
    if (*fd < 0)
        return;
    char buffer[65536];
    ssize_t got = read(*fd, buffer, sizeof buffer);
    if (got > 0) {
        // EAGAIN only means that the pipe is empty for now and EINTR that a signal came, so the
        // descriptor stays open for the next round.
        into->append(buffer, size_t(got));
    } else if (got == 0 || (errno != EAGAIN && errno != EINTR)) {
        close(*fd);
        *fd = -1;
    }
}

// The GL driver for the whole run, however often it is unloaded.
void keep_gl_driver_loaded(std::vector<std::string>* env)
{
#ifdef __SANITIZE_ADDRESS__
    for (const char* driver : {"/usr/lib/x86_64-linux-gnu/dri/swrast_dri.so",
             "/usr/lib64/dri/swrast_dri.so", "/usr/lib/dri/swrast_dri.so"}) {
        if (access(driver, R_OK) != 0)
            continue;
        const char* options = getenv("ASAN_OPTIONS");
        env->push_back(std::string("LD_PRELOAD=") + driver);
        // The sanitizer's runtime then no longer comes first among the preloaded libraries.
        env->push_back(
            std::string("ASAN_OPTIONS=") + (options ? options : "") + ":verify_asan_link_order=0");
        return;
    }
#else
    (void)env;
#endif
}

} // namespace

program_process start_program(
    const std::vector<std::string>& args, const std::vector<std::string>& env)
{
    std::vector<std::string> full = env;
    // Walks env while the additions go into the copy, because growing the vector being walked
    // would invalidate its iterators.
    for (const std::string& entry : env)
        if (entry.rfind("DISPLAY=", 0) == 0) {
            keep_gl_driver_loaded(&full);
            break;
        }
    return start_executable(TARNEL_PROGRAM, args, full);
}

program_process start_executable(const std::string& path, const std::vector<std::string>& args,
    const std::vector<std::string>& env)
{
    int out[2], err[2];
    program_process process;
    // On a failure here the returned process keeps pid -1, which finish_program takes as already
    // ended.
    if (pipe(out) != 0)
        return process;
    if (pipe(err) != 0) {
        close(out[0]);
        close(out[1]);
        return process;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_adddup2(&actions, err[1], 2);
    // The child must not hold the read ends, or its writes would not fail once this side has
    // closed them.
    posix_spawn_file_actions_addclose(&actions, out[0]);
    posix_spawn_file_actions_addclose(&actions, err[0]);
    std::vector<std::string> full = {path};
    full.insert(full.end(), args.begin(), args.end());
    process.pid = spawn(full, env, &actions);
    posix_spawn_file_actions_destroy(&actions);
    // While this process held a write end, its reads would never see the end of the output.
    close(out[1]);
    close(err[1]);
    process.out = out[0];
    process.err = err[0];
    // Lets drain return at once from an empty pipe, so that one silent stream cannot hold up the
    // reading of the other.
    fcntl(process.out, F_SETFL, O_NONBLOCK);
    fcntl(process.err, F_SETFL, O_NONBLOCK);
    return process;
}

int start_race_server(program_process* server, const std::vector<std::string>& args,
    double seconds, const std::vector<std::string>& env)
{
    std::vector<std::string> all = args;
    all.push_back("--seconds");
    all.push_back(std::to_string(int(seconds * time_scale())));
    // The caller's entries come after ZR_HOME, so an entry of that name in env replaces this one.
    std::vector<std::string> full = {"ZR_HOME=" TARNEL_DATA_DIR};
    full.insert(full.end(), env.begin(), env.end());
    *server = start_executable(TARNEL_TEST_SERVER, all, full);
    // Its first line names the port once it is bound.
    std::string out;
    wait_until(
        [&] {
            // Waits at most 50 ms a round for the line, which may arrive in pieces. What is read
            // here is gone from the pipe and will not be in finish_program's result.
            pollfd waiting = {server->out, POLLIN, 0};
            if (poll(&waiting, 1, 50) == 1) {
                char buffer[256];
                ssize_t got = read(server->out, buffer, sizeof buffer);
                if (got <= 0)
                    return true;
                out.append(buffer, size_t(got));
            }
            return out.find('\n') != std::string::npos;
        },
        60);
    int port = 0;
    // A first line "port 40123" gives 40123; a server that ends without printing one gives 0.
    return sscanf(out.c_str(), "port %d", &port) == 1 ? port : 0;
}

// Both pipes are emptied while waiting, since a process blocked on a full pipe would never end. A
// process that did not start skips the wait and keeps status -1.
program_result finish_program(program_process* process, double seconds)
{
    program_result result;
    auto deadline = steady::now() + std::chrono::duration<double>(seconds * time_scale());
    int status = 0;
    bool ended = process->pid < 0;
    while (!ended) {
        pollfd fds[2] = {{process->out, POLLIN, 0}, {process->err, POLLIN, 0}};
        poll(fds, 2, 50);
        drain(&process->out, &result.out);
        drain(&process->err, &result.err);
        pid_t done = waitpid(process->pid, &status, WNOHANG);
        if (done == process->pid) {
            ended = true;
            // An end by signal is reported as a shell does: signal 11 gives 139. The kill at the
            // deadline below leaves status at -1 instead.
            result.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        } else if (steady::now() > deadline) {
            kill(process->pid, SIGKILL);
            // Waits without WNOHANG, as SIGKILL cannot be ignored; this reaps the process so that
            // no zombie is left.
            waitpid(process->pid, &status, 0);
            ended = true;
        }
    }
    // What is left in the pipes.
    for (int i = 0; i < 100 && (process->out >= 0 || process->err >= 0); i++) {
        drain(&process->out, &result.out);
        drain(&process->err, &result.err);
    }
    if (process->out >= 0)
        close(process->out);
    if (process->err >= 0)
        close(process->err);
    // Marks the record as finished, so another finish_program on it neither waits for nor kills a
    // process that has since got the same number.
    process->out = process->err = -1;
    process->pid = -1;
    return result;
}

bool read_output_until(program_process* process, std::string* out,
    const std::function<bool(const std::string&)>& enough, double seconds)
{
    // Read as fast as it comes: a full pipe holds the program up.
    auto deadline = steady::now() + std::chrono::duration<double>(seconds * time_scale());
    // Asked before any reading, so text already in out from an earlier call can be enough by
    // itself.
    bool met = enough(*out);
    while (!met && process->out >= 0 && steady::now() < deadline) {
        // Only standard output is read here; standard error stays in its pipe for finish_program.
        pollfd waiting = {process->out, POLLIN, 0};
        if (poll(&waiting, 1, 50) == 1)
            drain(&process->out, out);
        met = enough(*out);
    }
    return met;
}

program_result run_program(
    const std::vector<std::string>& args, const std::vector<std::string>& env, double seconds)
{
    program_process process = start_program(args, env);
    return finish_program(&process, seconds);
}

program_result interrupt_program(program_process* process, double seconds)
{
    kill(process->pid, SIGINT);
    return finish_program(process, seconds);
}

own_x_server::own_x_server(int width, int height)
{
    int ready[2];
    if (pipe(ready) != 0)
        return;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The write end stays open in the server under the same number, which is what -displayfd is
    // given below.
    posix_spawn_file_actions_addclose(&actions, ready[0]);
    // Standard error goes to a file rather than a pipe: nobody reads it while the server runs, and
    // a full pipe would block the server.
    errors_path = make_temporary_folder("xvfb") + "/errors.txt";
    posix_spawn_file_actions_addopen(
        &actions, 2, errors_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    std::string screen = std::to_string(width) + "x" + std::to_string(height) + "x24";
    pid = spawn({"Xvfb", "-displayfd", std::to_string(ready[1]), "-screen", "0", screen,
                    "-nolisten", "tcp", "-noreset"},
        {}, &actions);
    posix_spawn_file_actions_destroy(&actions);
    // Without this the loop below would wait forever if the server exited without writing its
    // number.
    close(ready[1]);
    // The server writes its display number once it accepts clients.
    std::string number;
    char c;
    while (read(ready[0], &c, 1) == 1 && c != '\n')
        number += c;
    close(ready[0]);
    if (!number.empty())
        display = ":" + number;
}

std::string own_x_server::errors() const { return read_whole_file(errors_path); }

own_x_server::~own_x_server()
{
    // kill takes 0 and negative numbers as whole groups of processes, so a server that never
    // started must not get that far.
    if (pid <= 0)
        return;
    kill(pid, SIGTERM);
    waitpid(pid, nullptr, 0);
}

// The command's standard output is thrown away, while its standard error goes to the test's own. A
// failed start and an end by signal also give -1.
int run_x_command(const std::string& display, const std::vector<std::string>& args)
{
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    pid_t pid = spawn(args, {"DISPLAY=" + display}, &actions);
    posix_spawn_file_actions_destroy(&actions);
    if (pid < 0)
        return -1;
    int status = 0;
    bool ended = wait_until([&] { return waitpid(pid, &status, WNOHANG) == pid; }, 60);
    if (!ended) {
        kill(pid, SIGKILL);
        waitpid(pid, &status, 0);
        return -1;
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::vector<std::string> window_run_env(const std::string& home, const std::string& display)
{
    return {"XDG_DATA_HOME=" + home, "ZR_HOME=" TARNEL_DATA_DIR, "DISPLAY=" + display,
        "SDL_VIDEODRIVER=x11", "SDL_AUDIODRIVER=dummy", "ALSOFT_DRIVERS=null"};
}

int wait_for_text(const std::string& path, const std::string& text, double seconds)
{
    return wait_until(
        [&] { return read_whole_file(path).find(text) != std::string::npos; }, seconds);
}

// True while the process runs: waitid then succeeds and leaves si_pid at 0. WNOWAIT keeps the exit
// status for finish_program's waitpid. A process already reaped makes waitid fail, which gives
// false.
bool still_running(const program_process& process)
{
    siginfo_t info = {};
    return waitid(P_PID, id_t(process.pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0 &&
        info.si_pid == 0;
}

// Leaves out and end untouched unless a whole picture is there. With end as the next from,
// pictures that follow one another can be read in turn.
bool parse_ppm(const std::string& text, size_t from, screen_picture* out, size_t* end)
{
    int w = 0, h = 0, max = 0, used = 0;
    if (from >= text.size() ||
        sscanf(text.c_str() + from, "P6 %d %d %d%n", &w, &h, &max, &used) != 3 || max != 255 ||
        w <= 0 || h <= 0)
        return false;
    // One whitespace byte separates the header from the pixels: "P6 640 480 255" is 14 characters,
    // so the pixels start 15 after from and take 921600 bytes.
    size_t start = from + size_t(used) + 1;
    size_t size = size_t(w) * size_t(h) * 3;
    if (text.size() < start + size)
        return false;
    out->width = w;
    out->height = h;
    out->rgb.assign(text, start, size);
    if (end)
        *end = start + size;
    return true;
}

bool capture_screen(const std::string& display, screen_picture* out)
{
    program_process shot = start_executable(
        "sh", {"-c", "xwd -root -silent | xwdtopnm 2>/dev/null"}, {"DISPLAY=" + display});
    program_result result = finish_program(&shot, 30);
    // The shell reports the status of xwdtopnm, the last in the pipe; parse_ppm also turns down an
    // empty or cut-off picture.
    return result.status == 0 && parse_ppm(result.out, 0, out);
}

bool wait_for_screen(const std::string& display,
    const std::function<bool(const screen_picture&)>& ready, double seconds, screen_picture* last)
{
    screen_picture picture;
    // ready is asked only after a successful capture. A failed one leaves the picture before it in
    // place, so last gets the latest good picture, or an empty one of 0 x 0 when none succeeded.
    bool met =
        wait_until([&] { return capture_screen(display, &picture) && ready(picture); }, seconds);
    if (last)
        *last = picture;
    return met;
}

int key_action(const std::string& display, const std::string& action, const std::string& keys)
{
    // The search waits until a window of that name exists, and the first match gets the focus
    // before the keys are sent. The keys go unquoted into the shell line, so "Down Return" becomes
    // two arguments. The && chain gives 0 only if each step succeeded.
    return run_x_command(display,
        {"sh", "-c",
            "w=$(xdotool search --sync --name Tarnel | head -1) && xdotool windowfocus --sync $w "
            "&& xdotool " +
                action + " " + keys});
}

int type_keys(const std::string& display, const std::string& keys)
{
    return key_action(display, "key", keys);
}

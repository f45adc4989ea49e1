// The message box on a reachable display: shown even when the game has opened no window yet (a
// missing game data folder, memory running out before the display is up), and not shown when
// the environment switches it off. The box is modal, so it runs in a child process.
#include "platform/message_box.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

#include "support/deadline.h"

namespace {

// The box names itself in UTF-8 only, which xdotool's name search does not read.
bool window_named(const std::string& title)
{
    std::string command = "xwininfo -root -tree | grep -qF '\"" + title + "\"'";
    return system(command.c_str()) == 0;
}

// Starts a child that shows the box; the title carries the child's own number so that other
// tests' windows on the same display never match.
pid_t show_box_in_child(bool switched_off, std::string* title)
{
    int ready[2];
    if (pipe(ready) != 0)
        return -1;
    pid_t child = fork();
    if (child == 0) {
        // SDL shows the box from a process of its own: a group lets the test end both.
        setpgid(0, 0);
        close(ready[0]);
        if (switched_off)
            setenv(message_box_off_variable, "1", 1);
        else
            unsetenv(message_box_off_variable);
        std::string name = "Box test " + std::to_string(getpid());
        if (write(ready[1], name.c_str(), name.size()) < 0)
            _exit(2);
        close(ready[1]);
        message_box(name.c_str(), "Can't find game data\n");
        _exit(0);
    }
    close(ready[1]);
    char name[64] = {};
    if (read(ready[0], name, sizeof name - 1) <= 0)
        title->clear();
    else
        *title = name;
    close(ready[0]);
    return child;
}

// 1 when the child ended by itself within the time, with its status.
bool ended_within(pid_t child, double seconds, int* status)
{
    return wait_until([&] { return waitpid(child, status, WNOHANG) == child; }, seconds);
}

TEST(message_box_gl, shows_a_box_on_the_display_with_no_window_open)
{
    if (system("command -v xwininfo >/dev/null") != 0)
        GTEST_SKIP() << "xwininfo is not installed";
    std::string title;
    pid_t child = show_box_in_child(false, &title);
    ASSERT_GT(child, 0);
    ASSERT_FALSE(title.empty());
    bool shown = false;
    int status = 0;
    bool ended = false;
    wait_until(
        [&] {
            shown = window_named(title);
            ended = !shown && waitpid(child, &status, WNOHANG) == child;
            return shown || ended;
        },
        20);
    if (!ended) {
        kill(-child, SIGKILL); // the box waits for a player who is not there
        waitpid(child, &status, 0);
    }
    EXPECT_TRUE(shown) << "no window titled '" << title << "'";
}

TEST(message_box_gl, the_environment_switches_the_box_off)
{
    std::string title;
    pid_t child = show_box_in_child(true, &title);
    ASSERT_GT(child, 0);
    int status = 0;
    bool ended = ended_within(child, 10, &status);
    if (!ended) {
        kill(-child, SIGKILL);
        waitpid(child, &status, 0);
    }
    EXPECT_TRUE(ended) << "the box waited for a click";
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

} // namespace

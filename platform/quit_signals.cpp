// POSIX signal handling for the quit signals and broken pipes.
#include "platform/quit_signals.h"

#include <csignal>

namespace {

volatile sig_atomic_t quit_signal = 0;

void note_quit(int) { quit_signal = 1; }

} // namespace

void catch_quit_signals()
{
    quit_signal = 0;
    struct sigaction action = {};
    action.sa_handler = note_quit;
    sigemptyset(&action.sa_mask);
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
}

int quit_signal_received() { return quit_signal != 0; }

void ignore_broken_pipes() { signal(SIGPIPE, SIG_IGN); }

// The signals that end the game the way closing its window does: SIGINT and SIGTERM are caught
// and only noted, so the frame loop can shut down in order. SDL is told to leave them alone.
#pragma once

// Installs the handlers (again: the note is cleared).
void catch_quit_signals();
// 1 once SIGINT or SIGTERM has arrived.
int quit_signal_received();
// Writes to a closed pipe fail with EPIPE instead of ending the process.
void ignore_broken_pipes();

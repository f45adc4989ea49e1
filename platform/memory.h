// Allocation that never returns null: running out of memory ends the program in one fixed way.
#pragma once
#include <cstddef>

void* xmalloc(size_t size);
// Start-up: a failed operator new (std::vector, std::string) takes the same fatal sequence
// instead of ending the program through an uncaught exception.
void route_failed_new_to_fatal_path();
// Closes the open sound output and display, shows "Out of virtual memory", exits with status 1.
[[noreturn]] void fail_out_of_memory();

// The seven generic collision shapes every stock bike and rider uses.
#pragma once

// Writes them into folder, the same bytes on every run (their digest is a constant of the
// game); 1 on success.
int write_collision_shapes(const char* folder);

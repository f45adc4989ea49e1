// Mutex wrappers of the platform layer (window, event and sound mutexes). Like the system
// mutexes they stand for, they may be taken again by the thread that holds them.
#pragma once

struct zepl_mutex;

zepl_mutex* create_mutex();
void destroy_mutex(zepl_mutex* mutex);
// Waits without a time limit; 1 when obtained, 0 when the wait failed.
int lock_mutex(zepl_mutex* mutex);
// Takes it only if no other thread holds it; 1 when obtained.
int try_lock_mutex(zepl_mutex* mutex);
void unlock_mutex(zepl_mutex* mutex);

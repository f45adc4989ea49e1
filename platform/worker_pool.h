// A small pool of worker threads that share independent loops of the world step with the game
// thread. Each index of a loop is one task; which thread runs it never changes a result, since
// a task writes only its own records.
#pragma once

// Most threads a pool holds, the game thread included.
constexpr int max_pool_threads = 16;

// The machine's cores less one, between 1 and max_pool_threads.
int default_pool_threads();
// Threads of the pool, the game thread included; 1 while no pool runs.
int pool_threads();
// Starts threads - 1 workers beside the calling thread (after stopping any pool); threads is
// clamped to 1..max_pool_threads, and 1 starts none. Returns the count in use.
int start_worker_pool(int threads);
// Joins every worker; the pool is then 1 thread.
void stop_worker_pool();
// task(index, context) for every index below count, on the workers and the calling thread;
// returns when every task has ended. Tasks must not call it again.
void run_in_parallel(int count, void (*task)(int index, void* context), void* context);

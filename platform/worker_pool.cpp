// The worker pool: a loop's indices are taken one by one from a shared counter that also holds
// the loop's number, so a worker that wakes late takes nothing of a later loop; the caller
// returns once every task has ended, however many workers have joined in.
#include "platform/worker_pool.h"

#include "platform/log.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <cstdlib>
#include <mutex>
#include <thread>
#include <vector>

namespace {

struct pool_loop {
    void (*task)(int, void*);
    void* context;
    int count;
};

std::vector<std::thread> workers;
std::mutex pool_mutex;
std::condition_variable work_posted;
std::condition_variable work_done;
pool_loop loop;                     // under pool_mutex
uint32_t loop_number = 0;           // under pool_mutex
bool stopping = false;              // under pool_mutex
std::atomic<uint64_t> next_task{0}; // loop number << 32 | next index
std::atomic<int> tasks_left{0};

// Runs tasks of loop `number` until its indices are taken.
void run_tasks(uint32_t number, const pool_loop& current)
{
    uint64_t value = next_task.load();
    for (;;) {
        if (uint32_t(value >> 32) != number || int(uint32_t(value)) >= current.count)
            return;
        if (!next_task.compare_exchange_weak(value, value + 1))
            continue;
        current.task(int(uint32_t(value)), current.context);
        if (tasks_left.fetch_sub(1) == 1) {
            std::lock_guard<std::mutex> lock(pool_mutex);
            work_done.notify_all();
        }
        value = next_task.load();
    }
}

void worker_main()
{
    uint32_t seen = 0;
    std::unique_lock<std::mutex> lock(pool_mutex);
    for (;;) {
        work_posted.wait(lock, [&] { return stopping || loop_number != seen; });
        if (stopping)
            return;
        seen = loop_number;
        pool_loop current = loop;
        lock.unlock();
        run_tasks(seen, current);
        lock.lock();
    }
}

// A fatal path that leaves through exit() must not meet running workers in the destructors.
void stop_at_exit() { stop_worker_pool(); }

} // namespace

int default_pool_threads()
{
    int cores = int(std::thread::hardware_concurrency());
    int threads = cores - 1;
    if (threads < 1)
        threads = 1;
    return threads > max_pool_threads ? max_pool_threads : threads;
}

int pool_threads() { return int(workers.size()) + 1; }

int start_worker_pool(int threads)
{
    stop_worker_pool();
    if (threads < 1)
        threads = 1;
    if (threads > max_pool_threads)
        threads = max_pool_threads;
    static bool exit_hook = false;
    if (!exit_hook && threads > 1)
        exit_hook = atexit(stop_at_exit) == 0;
    stopping = false;
    for (int i = 1; i < threads; i++) {
        try {
            workers.emplace_back(worker_main);
        } catch (const std::system_error&) {
            log_printf("Can't create thread!\n");
            break;
        }
    }
    return pool_threads();
}

void stop_worker_pool()
{
    {
        std::lock_guard<std::mutex> lock(pool_mutex);
        stopping = true;
    }
    work_posted.notify_all();
    for (std::thread& worker : workers) {
        if (worker.get_id() == std::this_thread::get_id())
            worker.detach(); // exit() called from a task
        else
            worker.join();
    }
    workers.clear();
}

void run_in_parallel(int count, void (*task)(int index, void* context), void* context)
{
    if (workers.empty() || count < 2) {
        for (int i = 0; i < count; i++)
            task(i, context);
        return;
    }
    pool_loop current = {task, context, count};
    uint32_t number;
    {
        std::lock_guard<std::mutex> lock(pool_mutex);
        loop = current;
        number = ++loop_number;
        tasks_left.store(count);
        next_task.store(uint64_t(number) << 32);
    }
    work_posted.notify_all();
    run_tasks(number, current);
    std::unique_lock<std::mutex> lock(pool_mutex);
    work_done.wait(lock, [] { return tasks_left.load() == 0; });
}

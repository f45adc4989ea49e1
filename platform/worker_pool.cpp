// The worker pool: a loop's indices are taken one by one from a shared counter that also holds
// the loop's number, so a worker that wakes late takes nothing of a later loop; the caller
// returns once every task has ended, however many workers have joined in. The loops of one tick
// come close together, so the workers, and the caller waiting for the last task, look again for
// a moment before they sleep.
#include "platform/worker_pool.h"

#include "platform/log.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <system_error>
#include <thread>
#include <vector>

namespace {

// How long a thread looks for what it waits for before it sleeps.
constexpr auto look_time = std::chrono::microseconds(50);
// An index past any loop's end: no claim succeeds while a loop is being posted.
constexpr uint32_t no_index = 0x7fffffffu;

// The loop on offer, written by the caller while no index can be claimed.
struct pool_loop {
    std::atomic<void (*)(int, void*)> task{nullptr};
    std::atomic<void*> context{nullptr};
    std::atomic<int> count{0};
};

std::vector<std::thread> workers;
// Each on a cache line of its own: every thread touches them.
alignas(64) pool_loop loop;
alignas(64) std::atomic<uint32_t> loop_number{0}; // raised for each loop, and to stop
alignas(64) std::atomic<uint64_t> next_task{0};   // loop number << 32 | next index
alignas(64) std::atomic<int> tasks_left{0};
alignas(64) std::atomic<bool> stopping{false};

// Runs tasks of loop `number` until its indices are taken. A worker late for that loop finds
// the counter holding a later number and takes nothing, whatever loop it read the task of.
void run_tasks(uint32_t number, void (*task)(int, void*), void* context, int count)
{
    uint64_t value = next_task.load();
    for (;;) {
        if (uint32_t(value >> 32) != number || int(uint32_t(value)) >= count)
            return;
        if (!next_task.compare_exchange_weak(value, value + 1))
            continue;
        task(int(uint32_t(value)), context);
        if (tasks_left.fetch_sub(1) == 1)
            tasks_left.notify_all();
        value = next_task.load();
    }
}

// The value of `watched` once it differs from `old`: looked at for look_time, then slept on.
template <typename T>
T wait_for_change(const std::atomic<T>& watched, T old)
{
    auto until = std::chrono::steady_clock::now() + look_time;
    T value = watched.load();
    while (value == old && std::chrono::steady_clock::now() < until) {
        std::this_thread::yield();
        value = watched.load();
    }
    while (value == old) {
        watched.wait(old);
        value = watched.load();
    }
    return value;
}

void worker_main(uint32_t seen)
{
    for (;;) {
        seen = wait_for_change(loop_number, seen);
        if (stopping.load())
            return;
        run_tasks(seen, loop.task.load(), loop.context.load(), loop.count.load());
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
            workers.emplace_back(worker_main, loop_number.load());
        } catch (const std::system_error&) {
            log_printf("Can't create thread!\n");
            break;
        }
    }
    return pool_threads();
}

void stop_worker_pool()
{
    stopping = true;
    loop_number.fetch_add(1);
    loop_number.notify_all();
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
    // No index is to be had while the loop is written; a worker that reads the loop after
    // this has to see the counter's new number too.
    uint32_t number = loop_number.load() + 1;
    next_task.store(uint64_t(number) << 32 | no_index);
    loop.task.store(task);
    loop.context.store(context);
    loop.count.store(count);
    tasks_left.store(count);
    next_task.store(uint64_t(number) << 32);
    loop_number.store(number);
    loop_number.notify_all();
    run_tasks(number, task, context, count);
    int left = tasks_left.load();
    while (left != 0)
        left = wait_for_change(tasks_left, left);
}

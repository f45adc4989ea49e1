// The worker pool runs every index of a loop exactly once, on several threads, and returns only
// when all have ended; loop after loop, with fewer or more indices than threads.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <chrono>
#include <set>
#include <thread>
#include <vector>

#include "platform/worker_pool.h"

namespace {

struct loop_record {
    // Sized by the test before the loop, so each call writes only the slots of its own index and
    // needs no lock. running is shared by all calls and therefore atomic.
    std::vector<int> runs;
    std::vector<std::thread::id> threads;
    std::atomic<int> running{0};
};

void note_index(int index, void* context)
{
    loop_record* record = static_cast<loop_record*>(context);
    record->running++;
    // Long enough that the other threads take indices too.
    std::this_thread::sleep_for(std::chrono::microseconds(20));
    record->runs[size_t(index)]++;
    record->threads[size_t(index)] = std::this_thread::get_id();
    record->running--;
}

TEST(worker_pool_test, every_index_runs_once_and_the_loop_waits_for_all)
{
    EXPECT_EQ(start_worker_pool(4), 4);
    EXPECT_EQ(pool_threads(), 4);
    std::set<std::thread::id> seen;
    // Covers no work, fewer indices than the 4 threads, and many more.
    for (int count : {0, 1, 2, 3, 7, 160, 1000}) {
        for (int repeat = 0; repeat < 20; repeat++) {
            loop_record record;
            record.runs.assign(size_t(count), 0);
            record.threads.resize(size_t(count));
            run_in_parallel(count, note_index, &record);
            // Zero only if no call is still inside note_index when the loop returns.
            EXPECT_EQ(record.running.load(), 0);
            for (int i = 0; i < count; i++)
                ASSERT_EQ(record.runs[size_t(i)], 1) << count << " indices, index " << i;
            seen.insert(record.threads.begin(), record.threads.end());
        }
    }
    // Gathered over all loops, since a short one may be done by a single thread.
    EXPECT_GT(seen.size(), 1u);
    stop_worker_pool();
    EXPECT_EQ(pool_threads(), 1);
}

TEST(worker_pool_test, one_thread_runs_the_loop_in_order_on_the_caller)
{
    struct case_t {
        // Requests below 1 become 1, and those above the limit are cut to max_pool_threads.
        int asked, threads;
    } cases[] = {{1, 1}, {0, 1}, {-3, 1}, {40, max_pool_threads}};
    for (auto& c : cases) {
        EXPECT_EQ(start_worker_pool(c.asked), c.threads);
        stop_worker_pool();
    }
    std::vector<int> order;
    // With the pool stopped the calls come one after another on this thread, so an unlocked
    // push_back records their order.
    run_in_parallel(
        5,
        [](int index, void* context) { static_cast<std::vector<int>*>(context)->push_back(index); },
        &order);
    EXPECT_EQ(order, (std::vector<int>{0, 1, 2, 3, 4}));
    EXPECT_GE(default_pool_threads(), 1);
    EXPECT_LE(default_pool_threads(), max_pool_threads);
}

TEST(worker_pool_test, a_fatal_exit_with_workers_running_keeps_its_status)
{
    // Runs in a child process. Exiting must get past the workers still alive without a hang or an
    // abort, which would replace status 3.
    EXPECT_EXIT(
        {
            start_worker_pool(4);
            exit(3);
        },
        testing::ExitedWithCode(3), "");
}

} // namespace

/*
 * Checks that the platform mutex excludes other threads yet can be retaken by the thread that
 * holds it. Both tests lock twice on one thread and unlock as often, since the mutex stays held
 * until the last unlock, and destroy it only after joining the threads that used it.
 */
#include "platform/mutex.h"

#include <gtest/gtest.h>
#include <thread>
#include <vector>

namespace {

TEST(mutex_test, excludes_other_threads_and_may_be_retaken_by_its_holder)
{
    zepl_mutex* mutex = create_mutex();
    ASSERT_NE(mutex, nullptr);
    ASSERT_EQ(lock_mutex(mutex), 1);
    ASSERT_EQ(lock_mutex(mutex), 1);
    unlock_mutex(mutex);
    unlock_mutex(mutex);

    int counter = 0;
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; t++) {
        threads.emplace_back([&] {
            for (int i = 0; i < 10000; i++) {
                lock_mutex(mutex);
                // A plain read and write, so without the lock threads could lose increments and
                // end below 4 * 10000 = 40000.
                counter++;
                unlock_mutex(mutex);
            }
        });
    }
    for (auto& thread : threads)
        thread.join();
    EXPECT_EQ(counter, 40000);
    destroy_mutex(mutex);
}

TEST(mutex_test, a_try_takes_it_only_when_no_other_thread_holds_it)
{
    zepl_mutex* mutex = create_mutex();
    ASSERT_NE(mutex, nullptr);
    auto other_takes = [&] {
        int taken = 0;
        std::thread other([&] {
            taken = try_lock_mutex(mutex);
            if (taken)
                unlock_mutex(mutex);
        });
        other.join();
        return taken;
    };
    ASSERT_EQ(lock_mutex(mutex), 1);
    EXPECT_EQ(try_lock_mutex(mutex), 1); // its holder may take it again
    EXPECT_EQ(other_takes(), 0);
    unlock_mutex(mutex);
    EXPECT_EQ(other_takes(), 0); // still held once
    unlock_mutex(mutex);
    EXPECT_EQ(other_takes(), 1);
    destroy_mutex(mutex);
}

} // namespace

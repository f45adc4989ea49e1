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

} // namespace

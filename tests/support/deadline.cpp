// The tests' one way of waiting.
#include "support/deadline.h"

#include <chrono>
#include <thread>

// Polls a condition against the steady clock, which changes to the system time do not move, and
// allows four times the seconds when the address sanitizer macro is defined.
double time_scale()
{
#if defined(__SANITIZE_ADDRESS__)
    return 4;
#else
    return 1;
#endif
}

bool wait_until(const std::function<bool()>& ready, double seconds)
{
    auto deadline =
        std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds * time_scale());
    while (std::chrono::steady_clock::now() < deadline) {
        if (ready())
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return ready();
}

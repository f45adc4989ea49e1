// Waiting in tests: every wait ends at a deadline, and the deadline stretches in the sanitizer
// build, which runs the same code several times slower. Callers give the seconds a plain build
// needs, with room for a busy machine; a wait that is met returns at once.
#pragma once
#include <functional>

// 1 in a plain build, the sanitizer build's slow-down in that build.
double time_scale();
// Asks ready() every 50 ms until it holds or seconds x time_scale() have passed; whether it
// held. ready() is asked once more at the deadline.
bool wait_until(const std::function<bool()>& ready, double seconds);

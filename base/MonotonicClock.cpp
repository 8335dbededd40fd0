/*
 * Reads the steady clock in nanoseconds; milliseconds come from integer division, so 1,999,999 ns
 * gives 1 ms.
 */
#include "MonotonicClock.h"

#include <chrono>

int64_t MonotonicNanos()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

int64_t MonotonicMillis()
{
    return MonotonicNanos() / 1'000'000;
}

#pragma once
// The program's one clock for intervals: steady, counted from an arbitrary
// start. Never the time of day.

#include <cstdint>

// Nanoseconds of a steady clock.
int64_t MonotonicNanos();

// Milliseconds of the same clock.
int64_t MonotonicMillis();

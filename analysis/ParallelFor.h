#pragma once

#include <functional>

// The number of threads to use for a request: 0 means one per hardware core.
int ResolveThreadCount(int requested);

// Splits [0, count) into at most `threads` contiguous chunks and runs
// body(chunk, begin, end) for each, the first on the calling thread. Falls
// back to fewer threads when the system refuses to start one. Returns the
// number of chunks (chunk indexes are 0 .. result - 1).
int ParallelFor(int count, int threads, const std::function<void(int, int, int)>& body);

/*
 * Splits an index range into contiguous chunks, runs each on a helper thread or the calling
 * thread, and joins all helpers before returning.
 */
#include "ParallelFor.h"

#include <algorithm>
#include <system_error>
#include <thread>
#include <vector>

int ResolveThreadCount(int requested)
{
    if (requested > 0) {
        return requested;
    }
    const unsigned cores = std::thread::hardware_concurrency();
    // hardware_concurrency returns 0 when unknown, so fall back to one thread; the count is capped
    // at 64.
    return cores == 0 ? 1 : static_cast<int>(std::min(cores, 64u));
}

int ParallelFor(int count, int threads, const std::function<void(int, int, int)>& body)
{
    if (count <= 0) {
        return 0;
    }
    const int chunks = std::max(1, std::min(ResolveThreadCount(threads), count));
    auto chunkBegin = [&](int c) {
        // The 64-bit product keeps count * c from overflowing; count 10 in 3 chunks gives bounds
        // 0, 3, 6, 10.
        return static_cast<int>(static_cast<long long>(count) * c / chunks);
    };
    std::vector<std::thread> helpers;
    std::vector<int> inline_chunks;
    for (int c = 1; c < chunks; ++c) {
        try {
            helpers.emplace_back(body, c, chunkBegin(c), chunkBegin(c + 1));
        } catch (const std::system_error&) {
            inline_chunks.push_back(c); // no thread available: do it here
        }
    }
    // Chunk 0, then any chunk no thread could take, run here while the helpers work.
    body(0, 0, chunkBegin(1));
    for (const int c : inline_chunks) {
        body(c, chunkBegin(c), chunkBegin(c + 1));
    }
    for (auto& t : helpers) {
        t.join();
    }
    return chunks;
}

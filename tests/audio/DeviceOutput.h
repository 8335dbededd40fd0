#pragma once

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

// What SDL's disk audio driver wrote: signed 16-bit little-endian samples.
inline std::vector<int16_t> ReadDeviceOutput(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    const std::vector<char> bytes{std::istreambuf_iterator<char>(in), {}};
    std::vector<int16_t> samples(bytes.size() / 2);
    for (std::size_t i = 0; i < samples.size(); ++i)
        samples[i] = static_cast<int16_t>(static_cast<uint8_t>(bytes[2 * i]) |
                                          (static_cast<uint8_t>(bytes[2 * i + 1]) << 8));
    return samples;
}

// True when `written` is `sound`, then nothing but silence. The device thread
// may write one buffer of silence before it is unpaused, so the sound may
// begin up to 1024 samples late, after zeros only.
inline bool IsSoundThenSilence(const std::vector<int16_t>& written,
                               const std::vector<int16_t>& sound)
{
    for (std::size_t start = 0; start <= 1024 && start < written.size(); ++start) {
        if (start > 0 && written[start - 1] != 0)
            return false;
        if (written.size() - start < sound.size())
            return false;
        if (!std::equal(sound.begin(), sound.end(), written.begin() + start))
            continue;
        return std::all_of(written.begin() + start + sound.size(), written.end(),
                           [](int16_t s) { return s == 0; });
    }
    return false;
}

// True when `written` is a beginning of `sound`, after the possible silence.
inline bool IsBeginningOf(const std::vector<int16_t>& written, const std::vector<int16_t>& sound)
{
    for (std::size_t start = 0; start <= 1024 && start <= written.size(); ++start) {
        if (start > 0 && written[start - 1] != 0)
            return false;
        const std::size_t n = written.size() - start;
        if (n <= sound.size() && std::equal(written.begin() + start, written.end(), sound.begin()))
            return true;
    }
    return false;
}

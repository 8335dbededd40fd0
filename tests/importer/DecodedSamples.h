#pragma once
// What the importer's decoders give, read whole, and its level: shared by the
// tests of AudioFileReader and MediaDecoder, which read alike.

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <vector>

// Every mono sample `reader` gives, read in blocks of `block` samples.
template <typename Reader> std::vector<float> ReadAll(Reader& reader, std::size_t block = 4096)
{
    std::vector<float> all;
    std::vector<float> buffer(block);
    while (const std::size_t n = reader.ReadMono(buffer.data(), buffer.size()))
        all.insert(all.end(), buffer.begin(), buffer.begin() + static_cast<std::ptrdiff_t>(n));
    return all;
}

// The root mean square of `samples`; 0 for none.
inline double Rms(const std::vector<float>& samples)
{
    double sum = 0.0;
    for (float s : samples)
        sum += double(s) * s;
    return std::sqrt(sum / std::max<std::size_t>(1, samples.size()));
}

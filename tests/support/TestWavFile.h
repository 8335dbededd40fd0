#pragma once

#include <cmath>
#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

// Writes a canonical 44-byte-header WAV file for the tests. `frames` holds the
// interleaved sample values; `bits` is written into the header as given (8-bit
// files store one byte per value).
inline void WriteTestWav(const std::string& path, const std::vector<int16_t>& frames,
                         int sampleFreq, int channels, int bits = 16)
{
    const uint32_t bytesPerValue = bits == 8 ? 1 : 2;
    const uint32_t dataBytes = static_cast<uint32_t>(frames.size()) * bytesPerValue;
    std::ofstream out(path, std::ios::binary);
    const auto put32 = [&](uint32_t v) {
        for (int i = 0; i < 4; ++i)
            out.put(static_cast<char>((v >> (8 * i)) & 0xff));
    };
    const auto put16 = [&](uint32_t v) {
        out.put(static_cast<char>(v & 0xff));
        out.put(static_cast<char>((v >> 8) & 0xff));
    };
    out.write("RIFF", 4);
    put32(36 + dataBytes);
    out.write("WAVEfmt ", 8);
    put32(16);
    put16(1);
    put16(static_cast<uint32_t>(channels));
    put32(static_cast<uint32_t>(sampleFreq));
    put32(static_cast<uint32_t>(sampleFreq * channels) * bytesPerValue);
    put16(static_cast<uint32_t>(channels) * bytesPerValue);
    put16(static_cast<uint32_t>(bits));
    out.write("data", 4);
    put32(dataBytes);
    for (const int16_t v : frames) {
        if (bytesPerValue == 1)
            out.put(static_cast<char>(v & 0xff));
        else
            put16(static_cast<uint16_t>(v));
    }
}

// A sine of `hz` at `sampleFreq`, `count` samples, amplitude 8000.
inline std::vector<int16_t> Sine(double hz, int sampleFreq, int count, int from = 0)
{
    std::vector<int16_t> samples(count);
    for (int i = 0; i < count; ++i)
        samples[i] = static_cast<int16_t>(
            std::lround(8000.0 * std::sin(2.0 * M_PI * hz * (i + from) / sampleFreq)));
    return samples;
}

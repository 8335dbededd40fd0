#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "CanonicalWav.h"

// The in-memory WAV file that playback hands to the sound: a canonical 44-byte
// RIFF/WAVE header (16-byte PCM format chunk, data chunk right after it) and
// the samples as little-endian 16-bit values.

constexpr std::size_t kWaveHeaderSize = canonical_wav::kHeaderSize;

// The image of `count` mono samples: 2 * count + 44 bytes. The header's
// channel count is always 1, its rate `sampleFreq`; byte rate, block align
// and bits per sample are derived from `quantBit` (integer divisions by 8).
std::vector<uint8_t> BuildWaveImage(const int16_t* samples, int count, int sampleFreq,
                                    int quantBit);

// What a sound needs to know about an image to play it.
struct WaveImageFormat {
    int sampleFreq = 0;
    int channels = 0;
    std::size_t dataOffset = 0; // of the first sample byte
    std::size_t dataBytes = 0;  // whole frames only
};

// Reads the header of an image in the layout above. False unless it is
// RIFF/WAVE, PCM, 16 bits, one or two channels, a positive rate and a data
// chunk at offset 36; a data size larger than the image is cut to the image.
bool ReadWaveImageFormat(const uint8_t* image, std::size_t size, WaveImageFormat& format);

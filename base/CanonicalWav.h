#pragma once
// The one WAV layout the program writes and its lesson reader accepts: a
// 44-byte header (RIFF, WAVE, a 16-byte PCM format chunk, the data chunk right
// after it) followed by the samples as little-endian 16-bit values. Playback's
// in-memory image, a lesson written by the importer and a recorded attempt
// all come from here. No dependency.

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace canonical_wav
{

constexpr std::size_t kHeaderSize = 44;

// Byte offsets of the header's fields; sizes and counts are little-endian.
constexpr std::size_t kRiffTag = 0;        // "RIFF"
constexpr std::size_t kRiffSize = 4;       // 32 bits: 36 + data bytes
constexpr std::size_t kWaveTag = 8;        // "WAVE"
constexpr std::size_t kFormatTag = 12;     // "fmt "
constexpr std::size_t kFormatSize = 16;    // 32 bits: 16
constexpr std::size_t kEncoding = 20;      // 16 bits: 1 for PCM
constexpr std::size_t kChannels = 22;      // 16 bits
constexpr std::size_t kSampleRate = 24;    // 32 bits, Hz
constexpr std::size_t kByteRate = 28;      // 32 bits
constexpr std::size_t kBlockAlign = 32;    // 16 bits
constexpr std::size_t kBitsPerSample = 34; // 16 bits
constexpr std::size_t kDataTag = 36;       // "data"
constexpr std::size_t kDataSize = 40;      // 32 bits: bytes of samples

} // namespace canonical_wav

// The header of a mono file whose data chunk holds `dataBytes` bytes at
// `sampleRate` Hz. Byte rate and block align are derived from
// `bitsPerSample` by whole bytes (bitsPerSample / 8); the values are written
// modulo 2^32 as the fields hold them, whatever the arguments.
std::array<uint8_t, canonical_wav::kHeaderSize>
CanonicalWavHeader(uint32_t dataBytes, int sampleRate, int bitsPerSample = 16);

// Writes `count` samples to `out` as 2 * count little-endian bytes,
// whatever the machine's byte order.
void PutLittleEndianSamples(const int16_t* samples, std::size_t count, uint8_t* out);

// A whole mono file: the header above, then the samples. 44 + 2 * count bytes.
std::vector<uint8_t> CanonicalWavImage(const int16_t* samples, std::size_t count, int sampleRate,
                                       int bitsPerSample = 16);

// The same for 16-bit samples held in a vector.
std::vector<uint8_t> CanonicalWav(const std::vector<int16_t>& samples, int sampleRate);

/*
 * Writes the canonical 44-byte WAV header, with every field little-endian at its canonical_wav
 * offset, and whole images built on it. The header always says one channel and PCM.
 * CanonicalWavImage counts two data bytes per sample, builds the header for them, then appends the
 * samples after it.
 */
#include "CanonicalWav.h"

#include <cstring>

namespace
{

void PutTag(uint8_t* at, const char* tag)
{
    std::memcpy(at, tag, 4);
}

void PutLe16(uint8_t* at, uint32_t value)
{
    at[0] = static_cast<uint8_t>(value & 0xff);
    // The low byte goes first.
    at[1] = static_cast<uint8_t>((value >> 8) & 0xff);
}

void PutLe32(uint8_t* at, uint32_t value)
{
    // The low 16 bits go first.
    PutLe16(at, value & 0xffff);
    PutLe16(at + 2, value >> 16);
}

} // namespace

std::array<uint8_t, canonical_wav::kHeaderSize>
CanonicalWavHeader(uint32_t dataBytes, int sampleRate, int bitsPerSample)
{
    using namespace canonical_wav;
    // Unsigned arithmetic: the fields wrap as the old writers' did, without
    // signed overflow.
    const auto rate = static_cast<uint32_t>(sampleRate);
    // For example, 16 bits give 2 bytes and 12 bits give 1, by integer division.
    const auto bytesPerSample = static_cast<uint32_t>(bitsPerSample / 8);
    std::array<uint8_t, kHeaderSize> h{};
    PutTag(&h[kRiffTag], "RIFF");
    // The RIFF size counts everything after its own 8 bytes: 36 header bytes plus the data. For
    // example, 1000 samples give 2000 data bytes and a size of 2036.
    PutLe32(&h[kRiffSize], 36 + dataBytes);
    PutTag(&h[kWaveTag], "WAVE");
    PutTag(&h[kFormatTag], "fmt ");
    PutLe32(&h[kFormatSize], 16);
    PutLe16(&h[kEncoding], 1); // PCM
    PutLe16(&h[kChannels], 1); // mono, whatever the recording had
    PutLe32(&h[kSampleRate], rate);
    // For example, 44100 Hz at 2 bytes per sample gives 88200.
    PutLe32(&h[kByteRate], bytesPerSample * rate);
    PutLe16(&h[kBlockAlign], bytesPerSample);
    PutLe16(&h[kBitsPerSample], static_cast<uint32_t>(bitsPerSample));
    PutTag(&h[kDataTag], "data");
    PutLe32(&h[kDataSize], dataBytes);
    return h;
}

void PutLittleEndianSamples(const int16_t* samples, std::size_t count, uint8_t* out)
{
    for (std::size_t i = 0; i < count; ++i, out += 2)
        PutLe16(out, static_cast<uint16_t>(samples[i]));
}

std::vector<uint8_t> CanonicalWavImage(const int16_t* samples, std::size_t count, int sampleRate,
                                       int bitsPerSample)
{
    // The data size is always two bytes per sample, whatever `bitsPerSample` says.
    const auto dataBytes = static_cast<uint32_t>(2 * count);
    const auto header = CanonicalWavHeader(dataBytes, sampleRate, bitsPerSample);
    // The image is 44 header bytes followed by 2 * count bytes of data.
    std::vector<uint8_t> image(header.size() + 2 * count);
    std::memcpy(image.data(), header.data(), header.size());
    PutLittleEndianSamples(samples, count, image.data() + header.size());
    return image;
}

std::vector<uint8_t> CanonicalWav(const std::vector<int16_t>& samples, int sampleRate)
{
    // With three arguments, the bits per sample come from the declaration's default.
    return CanonicalWavImage(samples.data(), samples.size(), sampleRate);
}

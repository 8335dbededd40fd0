/*
 * Builds and reads in-memory WAV images in the canonical layout. BuildWaveImage wraps mono samples
 * in the header through CanonicalWavImage. ReadWaveImageFormat checks the four tags at their fixed
 * offsets and the PCM fields a sound needs. It then returns the rate, the channel count and a data
 * size cut to whole frames within the image.
 */
#include "WaveImage.h"

#include <algorithm>
#include <cstring>

namespace
{

bool HasTag(const uint8_t* at, const char* tag)
{
    return std::memcmp(at, tag, 4) == 0;
}

uint32_t GetLe16(const uint8_t* at)
{
    // Little-endian: the first byte is the low one.
    return at[0] | (static_cast<uint32_t>(at[1]) << 8);
}

uint32_t GetLe32(const uint8_t* at)
{
    return GetLe16(at) | (GetLe16(at + 2) << 16);
}

} // namespace

std::vector<uint8_t> BuildWaveImage(const int16_t* samples, int count, int sampleFreq, int quantBit)
{
    // A negative count builds a header with no samples.
    const std::size_t n = count > 0 ? static_cast<std::size_t>(count) : 0;
    return CanonicalWavImage(samples, n, sampleFreq, quantBit);
}

bool ReadWaveImageFormat(const uint8_t* image, std::size_t size, WaveImageFormat& format)
{
    // On any rejection, `format` is left untouched, because it is written only after every check
    // passes.
    if (image == nullptr || size < kWaveHeaderSize)
        return false;
    using namespace canonical_wav;
    if (!HasTag(image + kRiffTag, "RIFF") || !HasTag(image + kWaveTag, "WAVE") ||
        !HasTag(image + kFormatTag, "fmt ") || !HasTag(image + kDataTag, "data"))
        return false;
    const uint32_t formatTag = GetLe16(image + kEncoding);
    const uint32_t channels = GetLe16(image + kChannels);
    const uint32_t rate = GetLe32(image + kSampleRate);
    const uint32_t bits = GetLe16(image + kBitsPerSample);
    // Format tag 1 is PCM. Rates above one million are rejected along with zero.
    if (formatTag != 1 || bits != 16 || (channels != 1 && channels != 2) || rate == 0 ||
        rate > 1000000)
        return false;
    const std::size_t frameBytes = 2 * channels;
    std::size_t dataBytes =
        std::min<std::size_t>(GetLe32(image + kDataSize), size - kWaveHeaderSize);
    // For example, stereo frames take 4 bytes, so 8002 data bytes are cut to 8000.
    dataBytes -= dataBytes % frameBytes;
    format.sampleFreq = static_cast<int>(rate);
    format.channels = static_cast<int>(channels);
    format.dataOffset = kWaveHeaderSize;
    format.dataBytes = dataBytes;
    return true;
}

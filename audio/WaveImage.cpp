#include "WaveImage.h"

#include <algorithm>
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
    at[1] = static_cast<uint8_t>((value >> 8) & 0xff);
}

void PutLe32(uint8_t* at, uint32_t value)
{
    PutLe16(at, value & 0xffff);
    PutLe16(at + 2, value >> 16);
}

bool HasTag(const uint8_t* at, const char* tag)
{
    return std::memcmp(at, tag, 4) == 0;
}

uint32_t GetLe16(const uint8_t* at)
{
    return at[0] | (static_cast<uint32_t>(at[1]) << 8);
}

uint32_t GetLe32(const uint8_t* at)
{
    return GetLe16(at) | (GetLe16(at + 2) << 16);
}

} // namespace

std::vector<uint8_t> BuildWaveImage(const int16_t* samples, int count, int sampleFreq, int quantBit)
{
    const std::size_t n = count > 0 ? static_cast<std::size_t>(count) : 0;
    const auto dataBytes = static_cast<uint32_t>(2 * n);
    std::vector<uint8_t> image(kWaveHeaderSize + dataBytes);
    uint8_t* h = image.data();
    PutTag(h + 0, "RIFF");
    PutLe32(h + 4, 36 + dataBytes);
    PutTag(h + 8, "WAVE");
    PutTag(h + 12, "fmt ");
    PutLe32(h + 16, 16);
    PutLe16(h + 20, 1); // PCM
    PutLe16(h + 22, 1); // one channel, whatever the recording had
    PutLe32(h + 24, static_cast<uint32_t>(sampleFreq));
    PutLe32(h + 28, static_cast<uint32_t>(quantBit / 8 * sampleFreq));
    PutLe16(h + 32, static_cast<uint32_t>(quantBit / 8));
    PutLe16(h + 34, static_cast<uint32_t>(quantBit));
    PutTag(h + 36, "data");
    PutLe32(h + 40, dataBytes);
    uint8_t* out = h + kWaveHeaderSize;
    for (std::size_t i = 0; i < n; ++i, out += 2)
        PutLe16(out, static_cast<uint16_t>(samples[i]));
    return image;
}

bool ReadWaveImageFormat(const uint8_t* image, std::size_t size, WaveImageFormat& format)
{
    if (image == nullptr || size < kWaveHeaderSize)
        return false;
    if (!HasTag(image, "RIFF") || !HasTag(image + 8, "WAVE") || !HasTag(image + 12, "fmt ") ||
        !HasTag(image + 36, "data"))
        return false;
    const uint32_t formatTag = GetLe16(image + 20);
    const uint32_t channels = GetLe16(image + 22);
    const uint32_t rate = GetLe32(image + 24);
    const uint32_t bits = GetLe16(image + 34);
    if (formatTag != 1 || bits != 16 || (channels != 1 && channels != 2) || rate == 0 ||
        rate > 1000000)
        return false;
    const std::size_t frameBytes = 2 * channels;
    std::size_t dataBytes = std::min<std::size_t>(GetLe32(image + 40), size - kWaveHeaderSize);
    dataBytes -= dataBytes % frameBytes;
    format.sampleFreq = static_cast<int>(rate);
    format.channels = static_cast<int>(channels);
    format.dataOffset = kWaveHeaderSize;
    format.dataBytes = dataBytes;
    return true;
}

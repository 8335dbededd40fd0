#include "CanonicalWav.h"

#include <cstdint>
#include <vector>

#include <gtest/gtest.h>

namespace
{

uint32_t Le(const std::vector<uint8_t>& bytes, std::size_t at, int count)
{
    uint32_t value = 0;
    for (int i = count - 1; i >= 0; --i)
        value = value << 8 | bytes[at + i];
    return value;
}

} // namespace

// A whole small file, byte for byte: the layout the lesson reader accepts.
TEST(CanonicalWav, WritesTheWholeFileByteForByte)
{
    const std::vector<int16_t> samples = {0, 1, -1, 32767, -32768, 0x1234};
    // clang-format off
    const std::vector<uint8_t> expected = {
        'R', 'I', 'F', 'F', 48, 0, 0, 0,            // 36 + 12 bytes follow
        'W', 'A', 'V', 'E', 'f', 'm', 't', ' ',
        16, 0, 0, 0, 1, 0, 1, 0,                    // 16-byte format: PCM, mono
        0x80, 0x3e, 0, 0, 0x00, 0x7d, 0, 0,         // 16000 Hz, 32000 bytes a second
        2, 0, 16, 0,                                // block of 2 bytes, 16 bits
        'd', 'a', 't', 'a', 12, 0, 0, 0,
        0, 0, 1, 0, 0xff, 0xff, 0xff, 0x7f, 0x00, 0x80, 0x34, 0x12};
    // clang-format on
    EXPECT_EQ(CanonicalWav(samples, 16000), expected);
    EXPECT_EQ(CanonicalWavImage(samples.data(), samples.size(), 16000), expected);
}

// The fields that depend on the rate and the sample size; the offsets are the
// ones the readers use.
TEST(CanonicalWav, HeaderFieldsFollowRateAndSampleSize)
{
    using namespace canonical_wav;
    struct Case {
        uint32_t dataBytes;
        int rate;
        int bits;
        uint32_t byteRate;
        uint32_t blockAlign;
    };
    for (const Case c : {Case{0, 44100, 16, 88200, 2}, Case{2000, 22050, 16, 44100, 2},
                         Case{7, 8000, 8, 8000, 1}, Case{0xfffffff0u, 48000, 24, 144000, 3}}) {
        SCOPED_TRACE(c.rate);
        const auto h = CanonicalWavHeader(c.dataBytes, c.rate, c.bits);
        const std::vector<uint8_t> bytes(h.begin(), h.end());
        EXPECT_EQ(Le(bytes, kRiffSize, 4), 36 + c.dataBytes); // wraps as the field does
        EXPECT_EQ(Le(bytes, kChannels, 2), 1u);
        EXPECT_EQ(Le(bytes, kSampleRate, 4), static_cast<uint32_t>(c.rate));
        EXPECT_EQ(Le(bytes, kByteRate, 4), c.byteRate);
        EXPECT_EQ(Le(bytes, kBlockAlign, 2), c.blockAlign);
        EXPECT_EQ(Le(bytes, kBitsPerSample, 2), static_cast<uint32_t>(c.bits));
        EXPECT_EQ(Le(bytes, kDataSize, 4), c.dataBytes);
    }
}

TEST(CanonicalWav, NoSamplesGiveAHeaderAlone)
{
    const std::vector<uint8_t> wav = CanonicalWav({}, 16000);
    ASSERT_EQ(wav.size(), canonical_wav::kHeaderSize);
    EXPECT_EQ(Le(wav, canonical_wav::kDataSize, 4), 0u);
    EXPECT_EQ(Le(wav, canonical_wav::kRiffSize, 4), 36u);
}

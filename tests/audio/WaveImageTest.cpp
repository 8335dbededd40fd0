/*
 * Checks the WAV image writer and the header reader against each other. One test compares every
 * header field and the little-endian sample bytes of a built image with fixed values, and another
 * reads a built image back. The last two overwrite single fields of a good image or cut it short,
 * then expect the reader either to refuse it or to trim its data size. Small helpers read
 * little-endian numbers and four-byte chunk tags at fixed header offsets.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "WaveImage.h"

namespace
{

uint32_t Le32(const std::vector<uint8_t>& b, std::size_t at)
{
    // The top byte is cast to uint32_t before its shift by 24, so a byte of 0x80 or more cannot be
    // pushed into the sign bit of a promoted int.
    return b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) | (static_cast<uint32_t>(b[at + 3]) << 24);
}

uint32_t Le16(const std::vector<uint8_t>& b, std::size_t at)
{
    // Two bytes, low byte first; the result is at most 0xffff, so plain int arithmetic is enough.
    return b[at] | (b[at + 1] << 8);
}

std::string Tag(const std::vector<uint8_t>& b, std::size_t at)
{
    // Four raw bytes as a string, so they can be compared with chunk ids such as "RIFF".
    return std::string(reinterpret_cast<const char*>(b.data() + at), 4);
}

} // namespace

TEST(WaveImage, HeaderAndSamplesOfARange)
{
    const std::vector<int16_t> samples = {0, 1, -1, 32767, -32768, 258};
    // Six 16-bit mono samples make 12 data bytes after the 44-byte header.
    const std::vector<uint8_t> image = BuildWaveImage(samples.data(), 6, 44100, 16);

    ASSERT_EQ(image.size(), 44u + 12u);
    EXPECT_EQ(Tag(image, 0), "RIFF");
    // The RIFF size counts everything after its own 8 bytes: the 36 remaining header bytes plus 12
    // data bytes.
    EXPECT_EQ(Le32(image, 4), 36u + 12u);
    EXPECT_EQ(Tag(image, 8), "WAVE");
    EXPECT_EQ(Tag(image, 12), "fmt ");
    EXPECT_EQ(Le32(image, 16), 16u);
    EXPECT_EQ(Le16(image, 20), 1u);
    EXPECT_EQ(Le16(image, 22), 1u);
    EXPECT_EQ(Le32(image, 24), 44100u);
    // Byte rate is 44100 frames × 1 channel × 2 bytes = 88200, and the block is 2 bytes.
    EXPECT_EQ(Le32(image, 28), 88200u);
    EXPECT_EQ(Le16(image, 32), 2u);
    EXPECT_EQ(Le16(image, 34), 16u);
    EXPECT_EQ(Tag(image, 36), "data");
    EXPECT_EQ(Le32(image, 40), 12u);
    // Each sample is written low byte first: -1 gives ff ff, 32767 gives ff 7f, -32768 gives 00
    // 80, and 258 = 0x0102 gives 02 01.
    const uint8_t data[] = {0, 0, 1, 0, 0xff, 0xff, 0xff, 0x7f, 0x00, 0x80, 0x02, 0x01};
    EXPECT_EQ(0, std::memcmp(image.data() + 44, data, sizeof data));
}

TEST(WaveImage, ReadsBackWhatItBuilds)
{
    const std::vector<int16_t> samples(1000, 7);
    const std::vector<uint8_t> image = BuildWaveImage(samples.data(), 1000, 16000, 16);
    WaveImageFormat format;
    ASSERT_TRUE(ReadWaveImageFormat(image.data(), image.size(), format));
    EXPECT_EQ(format.sampleFreq, 16000);
    EXPECT_EQ(format.channels, 1);
    EXPECT_EQ(format.dataOffset, 44u);
    // 1000 samples × 2 bytes each.
    EXPECT_EQ(format.dataBytes, 2000u);
}

TEST(WaveImage, RejectsWhatCannotBePlayed)
{
    const std::vector<int16_t> samples(8, 1);
    const std::vector<uint8_t> good = BuildWaveImage(samples.data(), 8, 22050, 16);
    struct Case {
        const char* what;
        std::size_t offset;
        std::vector<uint8_t> bytes;
    };
    // Each case overwrites bytes at one header offset in a fresh copy of the good image: 0 RIFF
    // tag, 8 WAVE tag, 12 format tag, 20 format code, 22 channels, 24 rate, 34 bits, 36 data tag.
    const Case cases[] = {
        {"not RIFF", 0, {'R', 'I', 'F', 'X'}},
        {"not WAVE", 8, {'A', 'V', 'I', ' '}},
        {"format chunk missing", 12, {'L', 'I', 'S', 'T'}},
        {"not PCM", 20, {3, 0}},
        {"three channels", 22, {3, 0}},
        {"no channels", 22, {0, 0}},
        {"rate 0", 24, {0, 0, 0, 0}},
        {"8 bits", 34, {8, 0}},
        {"data not right after the format", 36, {'f', 'a', 'c', 't'}},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> image = good;
        std::copy(c.bytes.begin(), c.bytes.end(), image.begin() + c.offset);
        WaveImageFormat format;
        EXPECT_FALSE(ReadWaveImageFormat(image.data(), image.size(), format)) << c.what;
    }
    WaveImageFormat format;
    // 43 bytes is one short of the 44-byte header, so this checks the length, not any field.
    EXPECT_FALSE(ReadWaveImageFormat(good.data(), 43, format)) << "shorter than a header";
}

TEST(WaveImage, DataSizeIsCutToTheImageAndToWholeFrames)
{
    const std::vector<int16_t> samples(8, 1);
    std::vector<uint8_t> image = BuildWaveImage(samples.data(), 8, 22050, 16);
    // Byte 40 is the low byte of the data size, so the declared 16 bytes become 255.
    image[40] = 0xff; // declares far more data than there is
    image.pop_back(); // and the last sample is cut in half
    WaveImageFormat format;
    ASSERT_TRUE(ReadWaveImageFormat(image.data(), image.size(), format));
    // After pop_back only 15 data bytes remain, and rounding down to whole 2-byte frames gives 14.
    EXPECT_EQ(format.dataBytes, 14u);
}

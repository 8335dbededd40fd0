/*
 * Tests how the analysis settings follow from a WAV file's sample rate and length: frame size,
 * frame count, the span of samples analysed, the shown frequency range and its FFT bins. Each test
 * writes a temporary WAV with the TestAudio helpers, opens it as a CWavPara and checks what
 * SetAnalysisParameters stores in it and in a CWorkMemory, which FillSpanSamples and ShownBinRange
 * then read.
 */
#include "AnalysisParameters.h"
#include "TestAudio.h"

#include <gtest/gtest.h>

namespace
{

using testaudio::TempFile;
using testaudio::WavBytes;
using testaudio::WavHeader;

// The frame size doubles to 4096 from 22050 Hz up; a zero rate gets the smaller size.
TEST(FrameSizeFor, SwitchesAt22050Hz)
{
    EXPECT_EQ(FrameSizeFor(8000), 2048);
    EXPECT_EQ(FrameSizeFor(16000), 2048);
    EXPECT_EQ(FrameSizeFor(22049), 2048);
    EXPECT_EQ(FrameSizeFor(22050), 4096);
    EXPECT_EQ(FrameSizeFor(44100), 4096);
    EXPECT_EQ(FrameSizeFor(0), 2048);
}

TEST(FrameCountFor, TruncatesTowardZero)
{
    struct Case {
        int length, frameSize, frames;
    };
    // The cases fit (length - frameSize - 1) / 512 with C++ division: 4609 gives 512 / 512 = 1 and
    // 4608 gives 0, and negatives round toward zero, so 3586 gives -511 / 512 = 0 while 3585 gives
    // -1.
    const Case cases[] = {
        {441000, 4096, 853}, {220500, 4096, 422}, {441000, 2048, 857},
        {4609, 4096, 1},     {4608, 4096, 0},     {3586, 4096, 0},
        {3585, 4096, -1},    {2561, 2048, 1},     {0, 4096, -8},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(FrameCountFor(c.length, c.frameSize), c.frames) << c.length;
    }
}

TEST(MinimumAnalysisLength, IsTheShortestBlockWithOneFrame)
{
    for (const int rate : {8000, 22049, 22050, 44100}) {
        const int shortest = MinimumAnalysisLength(rate);
        EXPECT_EQ(FrameCountFor(shortest, FrameSizeFor(rate)), 1) << rate;
        EXPECT_EQ(FrameCountFor(shortest - 1, FrameSizeFor(rate)), 0) << rate;
    }
    // At 44100 Hz one frame needs 4096 + 512 + 1 samples.
    EXPECT_EQ(MinimumAnalysisLength(44100), 4609);
}

struct Recording {
    int rate, samples;
    int result, frameSize, frames, span, highFreq;
    double dbLow;
    int lowBin, highBin;
};

TEST(SetAnalysisParameters, DerivesEverythingFromRateAndLength)
{
    // The span is frameSize + 512 * (frames - 1), e.g. 4096 + 512 * 852 = 440320. The high bin is
    // highFreq * frameSize / rate truncated, e.g. 8000 * 4096 / 44100 gives 743. Lengths past
    // 441000 samples still give 853 frames at both 44100 and 48000 Hz.
    const Recording cases[] = {
        {44100, 441000, 0, 4096, 853, 440320, 8000, -160, 0, 743},
        {44100, 600000, 0, 4096, 853, 440320, 8000, -160, 0, 743},
        {44100, 220500, 0, 4096, 422, 219648, 8000, -160, 0, 743},
        {48000, 480000, 0, 4096, 853, 440320, 8000, -160, 0, 682},
        {16000, 441000, 0, 2048, 857, 440320, 6000, -130, 0, 768},
        {8000, 80000, 0, 2048, 152, 79360, 4000, -130, 0, 1024}, // the Nyquist frequency is bin N/2
        {11025, 80000, 0, 2048, 152, 79360, 5512, -130, 0, 1023},
        {22050, 30000, 0, 4096, 50, 29184, 8000, -160, 0, 1486},
        {22049, 30000, 0, 2048, 54, 29184, 6000, -130, 0, 557},
        // too short for one frame: refused by the memory
        {44100, 4608, 1, 0, 0, 0, 0, 0, 0, -1},
        {44100, 100, 1, 0, 0, 0, 0, 0, 0, -1},
        {44100, 0, 1, 0, 0, 0, 0, 0, 0, -1},
        // no sample rate: the memory is sized, the display range refused
        {0, 10000, 2, 2048, 15, 9216, 0, 0, 0, -1},
    };
    for (const Recording& c : cases) {
        WavHeader h;
        h.sampleRate = c.rate;
        const TempFile file(WavBytes(h, std::vector<int16_t>(c.samples, 0)));
        CWavPara wave;
        CWorkMemory memory;
        ASSERT_EQ(wave.Open(file.Path()), 0);
        EXPECT_EQ(SetAnalysisParameters(wave, memory), c.result) << c.rate << "/" << c.samples;
        // The noise parameter is set even when the length or the rate is refused.
        EXPECT_EQ(wave.m_noiseParameter, 0.0005f);
        EXPECT_EQ(memory.m_ssftSize, c.frameSize) << c.rate << "/" << c.samples;
        EXPECT_EQ(memory.m_repeatTimes, c.frames) << c.rate << "/" << c.samples;
        EXPECT_EQ(memory.m_executionSize, c.span) << c.rate << "/" << c.samples;
        EXPECT_EQ(memory.m_interval, c.frameSize ? 512 : 0);
        if (c.result == 0) {
            EXPECT_EQ(wave.m_lowFreq, 0);
            EXPECT_EQ(wave.m_highFreq, c.highFreq) << c.rate;
            EXPECT_EQ(wave.m_dbLow, c.dbLow) << c.rate;
            EXPECT_EQ(wave.m_dbHigh, 0.0);
        }
        // Filling works whenever a frame size was set, including the rate-0 case whose display
        // range is refused.
        EXPECT_EQ(FillSpanSamples(wave, memory), c.frameSize != 0);
        const ShownBins bins = ShownBinRange(wave, memory);
        EXPECT_EQ(bins.low, c.lowBin) << c.rate;
        EXPECT_EQ(bins.high, c.highBin) << c.rate;
    }
}

TEST(FillSpanSamples, CopiesTheStartOfTheBlockAndFailsOnAClosedFile)
{
    std::vector<int16_t> samples(5000);
    for (size_t i = 0; i < samples.size(); ++i) {
        samples[i] = static_cast<int16_t>(i);
    }
    WavHeader h;
    h.sampleRate = 16000;
    const TempFile file(WavBytes(h, samples));
    CWavPara wave;
    CWorkMemory memory;
    ASSERT_EQ(wave.Open(file.Path()), 0);
    ASSERT_EQ(SetAnalysisParameters(wave, memory), 0);
    ASSERT_TRUE(FillSpanSamples(wave, memory));
    ASSERT_EQ(memory.m_spanSamples.size(), 4096u); // 5 frames: 2048 + 512 * 4
    EXPECT_EQ(memory.m_spanSamples[0], 0.0);
    EXPECT_EQ(memory.m_spanSamples[4095], 4095.0);
    wave.Close();
    // Once the file is closed, the block can no longer be read, so filling fails.
    EXPECT_FALSE(FillSpanSamples(wave, memory));
}

} // namespace

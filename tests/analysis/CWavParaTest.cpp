/*
 * Tests CWavPara, which opens a WAV file, checks its header, keeps only the first channel of
 * 16-bit samples, and fills analysis and playback arrays on request. Each file is built in memory
 * by WavBytes from a WavHeader the test may alter, written to a TempFile and opened by its path.
 * Tests then check Open's result code and the public fields it sets. Fills are expected to succeed
 * only between a successful Open and Close. SetDisplayRange is tested on its own, with
 * m_sampleFreq set by hand.
 */
#include "CWavPara.h"
#include "TestAudio.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{

using testaudio::TempFile;
using testaudio::WavBytes;
using testaudio::WavHeader;

// Cycles through -1000..999 as i % 2000 - 1000, so index 0 gives -1000 and index 1999 gives 999,
// well inside int16 range.
std::vector<int16_t> Ramp(int count)
{
    std::vector<int16_t> v(count);
    for (int i = 0; i < count; ++i) {
        v[i] = static_cast<int16_t>(i % 2000 - 1000);
    }
    return v;
}

// A captureless lambda converts to this function pointer, which is how each table row spoils one
// field of an otherwise default header.
std::vector<unsigned char> WithHeader(void (*spoil)(WavHeader&), int samples = 100)
{
    WavHeader h;
    spoil(h);
    return WavBytes(h, Ramp(samples));
}

std::vector<unsigned char> Cut(std::vector<unsigned char> bytes, size_t size)
{
    bytes.resize(size);
    return bytes;
}

// Offset 36 is where the standard 44-byte WAV layout starts the data chunk, so the inserted bytes
// sit between the format chunk and the data tag.
std::vector<unsigned char> InsertBeforeData(const std::vector<unsigned char>& chunk,
                                            int32_t fmtSize)
{
    WavHeader h;
    h.fmtSize = fmtSize;
    std::vector<unsigned char> bytes = WavBytes(h, Ramp(100));
    bytes.insert(bytes.begin() + 36, chunk.begin(), chunk.end());
    return bytes;
}

struct BadFile {
    const char* what;
    std::vector<unsigned char> bytes;
    int code;
};

// The cases group by result: 2 for unreadable or wrongly laid out files, 4 for a channel count
// other than 1 or 2, and 5 for a bit depth other than 16.
TEST(CWavParaOpen, MalformedFilesGetTheirResultCode)
{
    const std::vector<unsigned char> good = WavBytes(WavHeader{}, Ramp(100));
    const BadFile cases[] = {
        {"empty file", {}, 2},
        {"shorter than a header", Cut(good, 43), 2},
        {"cut after the channel count", Cut(good, 26), 2},
        {"cut inside the tag", Cut(good, 2), 2},
        {"RIFF tag", WithHeader([](WavHeader& h) { h.riff = "RIFX"; }), 2},
        {"WAVE tag", WithHeader([](WavHeader& h) { h.wave = "AVI "; }), 2},
        {"fmt tag", WithHeader([](WavHeader& h) { h.fmt = "fnt "; }), 2},
        {"data tag", WithHeader([](WavHeader& h) { h.data = "fact"; }), 2},
        {"18-byte format chunk", InsertBeforeData({0, 0}, 18), 2},
        {"LIST chunk before data",
         InsertBeforeData({'L', 'I', 'S', 'T', 4, 0, 0, 0, 'a', 'b', 'c', 'd'}, 16), 2},
        {"negative data size", WithHeader([](WavHeader& h) { h.dataSize = 0xFFFFFFFE; }), 2},
        {"3 channels", WithHeader([](WavHeader& h) { h.channels = 3; }), 4},
        {"0 channels", WithHeader([](WavHeader& h) { h.channels = 0; }), 4},
        {"negative channels", WithHeader([](WavHeader& h) { h.channels = -1; }), 4},
        {"3 channels of 8 bits", WithHeader([](WavHeader& h) {
             // With both channel count and bits wrong the result is 4, so channels are checked
             // first. The last case, cut at 24 bytes right after the channel field, also gives 4,
             // so the count is checked as soon as it is read, before the rate.
             h.channels = 3;
             h.bits = 8;
         }),
         4},
        {"8 bits", WithHeader([](WavHeader& h) { h.bits = 8; }), 5},
        {"24 bits", WithHeader([](WavHeader& h) { h.bits = 24; }), 5},
        {"32 bits", WithHeader([](WavHeader& h) { h.bits = 32; }), 5},
        {"3 channels, cut before the rate",
         Cut(WithHeader([](WavHeader& h) { h.channels = 3; }), 24), 4},
    };
    // On every failure Open must leave both sample arrays empty and the channel count at 1 or
    // more.
    for (const BadFile& c : cases) {
        const TempFile file(c.bytes);
        CWavPara wave;
        EXPECT_EQ(wave.Open(file.Path()), c.code) << c.what;
        EXPECT_TRUE(wave.m_analysisSamples.empty()) << c.what;
        EXPECT_TRUE(wave.m_playSamples.empty()) << c.what;
        EXPECT_GE(wave.m_channelCount, 1) << c.what;
    }
    CWavPara missing;
    EXPECT_EQ(missing.Open("/nonexistent/quillaby/none.wav"), 2);
    EXPECT_FALSE(missing.IsOpen());
}

struct LengthCase {
    const char* what;
    int16_t channels;
    int64_t declaredBytes; // -1: the samples written
    int samplesWritten;    // interleaved values
    int totalLength;
    int declaredLength;
};

// Traced: 5 declared bytes mono give 5 / 2 = 2 frames although 3 samples are written, and stereo
// gives 5 / 4 = 1. 0x7FFFFFF0 declared bytes give 0x3FFFFFF8 declared frames, but only the 100
// present are counted. 4000 stereo bytes declare 1000 frames, while the 10 values written make 5.
// So the total is the smaller of declared and present frames, and a partial frame is dropped.
TEST(CWavParaOpen, LengthCountsOnlyTheSamplesPresent)
{
    const LengthCase cases[] = {
        {"5 bytes mono", 1, 5, 3, 2, 2},
        {"5 bytes stereo", 2, 5, 3, 1, 1},
        {"odd stereo tail", 2, -1, 7, 3, 3},
        {"empty data chunk", 1, 0, 0, 0, 0},
        {"absurd declared size", 1, 0x7FFFFFF0, 100, 100, 0x3FFFFFF8},
        {"shorter on disk than declared", 2, 4000, 10, 5, 1000},
    };
    for (const LengthCase& c : cases) {
        WavHeader h;
        h.channels = c.channels;
        h.dataSize = c.declaredBytes;
        const TempFile file(WavBytes(h, Ramp(c.samplesWritten)));
        CWavPara wave;
        ASSERT_EQ(wave.Open(file.Path()), 0) << c.what;
        EXPECT_EQ(wave.m_totalLength, c.totalLength) << c.what;
        EXPECT_EQ(wave.m_declaredLength, c.declaredLength) << c.what;
        EXPECT_EQ(wave.m_analysisLength, c.totalLength) << c.what;
        EXPECT_TRUE(wave.FillAnalysisSamples());
        EXPECT_EQ(wave.m_analysisSamples.size(), static_cast<size_t>(c.totalLength)) << c.what;
    }
}

// Interleaved values 10, 30000, -20, -30000, 5, 7 make three frames. Only the first of each pair
// is kept, so the extremes are 10 and -20.
TEST(CWavParaOpen, StereoKeepsOnlyTheFirstChannel)
{
    WavHeader h;
    h.channels = 2;
    h.sampleRate = 22050;
    const std::vector<int16_t> frames{10, 30000, -20, -30000, 5, 7};
    const TempFile file(WavBytes(h, frames));
    CWavPara wave;
    ASSERT_EQ(wave.Open(file.Path()), 0);
    EXPECT_EQ(wave.m_channelCount, 2);
    EXPECT_EQ(wave.m_sampleFreq, 22050);
    EXPECT_EQ(wave.m_quantBit, 16);
    EXPECT_EQ(wave.m_totalLength, 3);
    EXPECT_EQ(wave.m_maxSample, 10);
    EXPECT_EQ(wave.m_minSample, -20);
    ASSERT_TRUE(wave.FillAnalysisSamples());
    ASSERT_TRUE(wave.FillPlaySamples());
    EXPECT_EQ(wave.m_analysisSamples, (std::vector<double>{10, -20, 5}));
    EXPECT_EQ(wave.m_playSamples, (std::vector<int16_t>{10, -20, 5}));
    EXPECT_TRUE(wave.IsOpen());
}

// Mono and stereo files take different roads through the reader.
TEST(CWavParaOpen, SixtySecondsKeepTenForAnalysisButExtremesOfAll)
{
    // Each pass writes 2646000 frames, beyond the 441000-sample analysis cap. Markers sit at frame
    // 1000, at the last analysed frame 440999, at frame 441000 just past the block, and at the
    // last frame. The extremes come from markers past the block, so they cover the whole file
    // while the analysis samples stop at 440999.
    for (const int channels : {1, 2}) {
        WavHeader h;
        h.channels = channels;
        std::vector<int16_t> frames(channels * 2646000, 0);
        frames[channels * 441000] = 32767;   // first sample after the analysis block
        frames[channels * 2645999] = -32768; // the very last
        if (channels == 2) {
            frames.back() = 32767; // second channel: ignored
        }
        frames[channels * 440999] = -5;
        frames[channels * 1000] = 1000;
        const TempFile file(WavBytes(h, frames));
        CWavPara wave;
        ASSERT_EQ(wave.Open(file.Path()), 0);
        EXPECT_EQ(wave.m_totalLength, 2646000);
        EXPECT_EQ(wave.m_analysisLength, 441000);
        EXPECT_EQ(wave.m_maxSample, 32767) << channels;
        EXPECT_EQ(wave.m_minSample, -32768) << channels;
        ASSERT_TRUE(wave.FillAnalysisSamples());
        ASSERT_EQ(wave.m_analysisSamples.size(), 441000u);
        EXPECT_EQ(wave.m_analysisSamples.back(), -5.0) << channels;
        EXPECT_EQ(wave.m_analysisSamples[1000], 1000.0) << channels;
        std::vector<double> block(441000);
        ASSERT_TRUE(wave.CopyAnalysisBlock(block.data(), 441000));
        EXPECT_EQ(block, wave.m_analysisSamples) << channels;
        EXPECT_FALSE(wave.CopyAnalysisBlock(block.data(), 441001)) << "beyond the block";
    }
}

// Values 300, 200, 400, 250 give a minimum of 200, so the minimum does not start at zero.
TEST(CWavParaOpen, ExtremesStartFromTheFirstSample)
{
    const TempFile file(WavBytes(WavHeader{}, {300, 200, 400, 250}));
    CWavPara wave;
    ASSERT_EQ(wave.Open(file.Path()), 0);
    EXPECT_EQ(wave.m_minSample, 200);
    EXPECT_EQ(wave.m_maxSample, 400);
}

// A long file is read in blocks, with the stop test asked before each.
TEST(CWavParaOpen, AStopRequestEndsTheReadBetweenBlocks)
{
    const TempFile file(WavBytes(WavHeader{}, std::vector<int16_t>(3000000, 1)));
    int asked = 0;
    CWavPara stopped;
    // The lambda returns true on its second call, so Open stops with result 2. asked ending at
    // exactly 2 shows no further call follows a stop.
    EXPECT_EQ(stopped.Open(file.Path(), [&] { return ++asked == 2; }), 2);
    EXPECT_EQ(asked, 2);
    asked = 0;
    CWavPara whole;
    // This lambda would stop only after 100 calls, so the whole read must need fewer blocks than
    // that.
    EXPECT_EQ(whole.Open(file.Path(), [&] { return ++asked > 100; }), 0);
    EXPECT_GT(asked, 1);
    EXPECT_EQ(whole.m_totalLength, 3000000);
}

TEST(CWavParaFill, AfterCloseBothFillsFailAndChangeNothing)
{
    const TempFile file(WavBytes(WavHeader{}, Ramp(50)));
    CWavPara wave;
    ASSERT_EQ(wave.Open(file.Path()), 0);
    ASSERT_TRUE(wave.FillPlaySamples());
    const std::vector<int16_t> before = wave.m_playSamples;
    wave.m_playSamples[0] = 1234;
    wave.Close();
    EXPECT_FALSE(wave.IsOpen());
    EXPECT_FALSE(wave.FillPlaySamples());
    EXPECT_FALSE(wave.FillAnalysisSamples());
    EXPECT_EQ(wave.m_playSamples[0], 1234);
    EXPECT_EQ(wave.m_playSamples.size(), before.size());
}

// Traced: at rate 8000 a high of 8000 is clamped to 4000, half the rate. A low above the high, or
// a negative low, becomes 0, and a negative high becomes 22050 at 44100. dbHigh above 0 becomes 0.
// A dbLow above dbHigh is lowered by 200, so -10 against -20 becomes -210. 500 against 0 is still
// above after lowering, so it is set 200 below dbHigh, at -200.
TEST(CWavParaSetDisplayRange, ClampsFrequenciesAndLevels)
{
    struct Case {
        int rate, low, high;
        double dbLow, dbHigh;
        int result, storedLow, storedHigh;
        double storedDbLow, storedDbHigh;
    };
    const Case cases[] = {
        {8000, 0, 8000, -160, 0, 0, 0, 4000, -160, 0},
        {44100, 5000, 3000, -160, 0, 0, 0, 3000, -160, 0},
        {44100, -5, -1, -160, 0, 0, 0, 22050, -160, 0},
        {44100, 30000, 8000, -160, 0, 0, 0, 8000, -160, 0},
        {44100, 0, 8000, -10, -20, 0, 0, 8000, -210, -20},
        {44100, 0, 8000, -130, 12, 0, 0, 8000, -130, 0},
        {16000, 0, 6000, -130, 0, 0, 0, 6000, -130, 0},
        // equal levels stay (the display draws them as a threshold); a range
        // still upside down after lowering gets a real span
        {44100, 0, 8000, -20, -20, 0, 0, 8000, -20, -20},
        {44100, 0, 8000, 500, 0, 0, 0, 8000, -200, 0},
        // no usable rate: refused, nothing stored
        {0, 0, 8000, -160, 0, 3, 7, 7, 7, 7},
        {-44100, 0, 8000, -160, 0, 3, 7, 7, 7, 7},
    };
    for (const Case& c : cases) {
        CWavPara wave;
        // All four stored values are preset to 7, so a refused call (result 3) can be seen to
        // change none of them.
        wave.m_sampleFreq = c.rate;
        wave.m_lowFreq = wave.m_highFreq = 7;
        wave.m_dbLow = wave.m_dbHigh = 7;
        EXPECT_EQ(wave.SetDisplayRange(c.low, c.high, c.dbLow, c.dbHigh), c.result) << c.rate;
        EXPECT_EQ(wave.m_lowFreq, c.storedLow) << c.rate << " " << c.low;
        EXPECT_EQ(wave.m_highFreq, c.storedHigh) << c.rate << " " << c.high;
        EXPECT_EQ(wave.m_dbLow, c.storedDbLow) << c.rate << " " << c.dbLow;
        EXPECT_EQ(wave.m_dbHigh, c.storedDbHigh) << c.rate << " " << c.dbHigh;
    }
}

TEST(CWavPara, ConstructedEmpty)
{
    const CWavPara wave;
    EXPECT_FALSE(wave.IsOpen());
    EXPECT_EQ(wave.m_sampleFreq, 0);
    EXPECT_EQ(wave.m_channelCount, 1);
    EXPECT_EQ(wave.m_maxAnalysisLength, 441000);
    EXPECT_EQ(wave.m_noiseParameter, 1.0e-5f);
    EXPECT_TRUE(wave.m_analysisSamples.empty());
}

} // namespace

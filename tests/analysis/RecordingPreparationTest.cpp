/*
 * Tests loading a WAV file for analysis. LoadRecording opens the file, checks its format and
 * length, and when it is ready leaves the span samples in the work memory with the first frame
 * analysed. Its result carries a status together with Open's own code. The ready case is checked
 * against the same steps taken one by one through the test helpers, and PrepareRecording is
 * checked on its own with a refused open.
 */
#include "RecordingPreparation.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "AnalysisParameters.h"
#include "CWorkMemory.h"
#include "FrameAnalysis.h"
#include "TestAudio.h"

namespace
{

using testaudio::TempFile;
using testaudio::WavBytes;
using testaudio::WavHeader;

// A 220 Hz tone with amplitudes 3000 and 1500 for its first two harmonics, sampled at 16 kHz and
// count samples long.
std::vector<int16_t> Tone(int count)
{
    return testaudio::Harmonics(220.0, {3000.0, 1500.0}, 16000, count);
}

// Each way a load can stop, in the order of its steps, with what the
// program's messages depend on: the status and Open's code.
TEST(LoadRecording, StopsAtTheFirstStepThatFails)
{
    // Each header differs from the default in one field.
    WavHeader threeChannels;
    threeChannels.channels = 3;
    WavHeader eightBits;
    eightBits.bits = 8;
    WavHeader spoilt;
    spoilt.wave = "WAVX";
    // The shortest length accepted at 16 kHz. One sample fewer opens with Ok but leaves no
    // analysis memory.
    const int shortest = MinimumAnalysisLength(16000);
    WavHeader mono16k;
    mono16k.sampleRate = 16000;

    struct Case {
        const char* name;
        WavHeader header;
        int samples;
        LoadStatus status;
        OpenResult openResult;
    };
    const Case cases[] = {
        {"a recording long enough", mono16k, shortest, LoadStatus::Ready, OpenResult::Ok},
        {"three channels", threeChannels, 20000, LoadStatus::OpenFailed,
         OpenResult::BadChannelCount},
        {"8-bit samples", eightBits, 20000, LoadStatus::OpenFailed, OpenResult::BadSampleBits},
        {"a spoilt header", spoilt, 20000, LoadStatus::OpenFailed, OpenResult::CannotRead},
        {"one sample short of a frame", mono16k, shortest - 1, LoadStatus::NoAnalysisMemory,
         OpenResult::Ok},
    };
    for (const Case& c : cases) {
        const TempFile file(WavBytes(c.header, Tone(c.samples)));
        CWavPara wave;
        CWorkMemory memory;
        const LoadResult result = LoadRecording(file.Path(), wave, memory);
        EXPECT_EQ(result.status, c.status) << c.name;
        EXPECT_EQ(result.openResult, c.openResult) << c.name;
        // IsReady must hold for the Ready status and for no other.
        EXPECT_EQ(result.IsReady(), c.status == LoadStatus::Ready) << c.name;
    }

    CWavPara wave;
    CWorkMemory memory;
    // A path that cannot be opened reports OpenFailed with CannotRead.
    const LoadResult missing = LoadRecording("/nonexistent/lesson.wav", wave, memory);
    EXPECT_EQ(missing.status, LoadStatus::OpenFailed);
    EXPECT_EQ(missing.openResult, OpenResult::CannotRead);
}

TEST(LoadRecording, AReadyRecordingHasItsSpanAndTheFirstFrameAnalysed)
{
    WavHeader header;
    header.sampleRate = 16000;
    const std::vector<int16_t> samples = Tone(30000);
    const TempFile file(WavBytes(header, samples));

    CWavPara wave;
    CWorkMemory memory;
    ASSERT_TRUE(LoadRecording(file.Path(), wave, memory).IsReady());

    // The same steps taken one by one give the same memory.
    CWavPara expectedWave;
    CWorkMemory expected;
    ASSERT_TRUE(testaudio::LoadForAnalysis(file.Path(), expectedWave, expected));
    // The expected memory analyses the frame at offset 0 with the noise parameter that loading
    // stored in the wave description.
    ASSERT_TRUE(AnalyseFrameAt(expected, 0, expectedWave.m_noiseParameter));

    ASSERT_EQ(memory.SpanLength(), expected.m_executionSize);
    EXPECT_EQ(memory.FrameSize(), 2048);
    EXPECT_EQ(memory.Hop(), 512);
    EXPECT_EQ(memory.Bins(), 1024);
    EXPECT_EQ(memory.Frames(), expected.m_repeatTimes);
    // Every 997th span sample is compared with the samples written to the file.
    for (int i = 0; i < memory.SpanLength(); i += 997)
        ASSERT_EQ(memory.SpanSamples()[i], samples[i]) << i;
    for (int k = 0; k < memory.Bins(); ++k)
        ASSERT_EQ(memory.m_restoredDb[k], expected.m_restoredDb[k]) << k;
}

TEST(PrepareRecording, DoesNothingWithARefusedFile)
{
    CWavPara wave;
    CWorkMemory memory;
    // A refused open result leaves the memory empty, and its code is passed through unchanged in
    // the result.
    const LoadResult result = PrepareRecording(wave, OpenResult::NoSampleArrays, memory);
    EXPECT_EQ(result.status, LoadStatus::OpenFailed);
    EXPECT_EQ(static_cast<int>(result.openResult), 1);
    EXPECT_TRUE(memory.IsEmpty());
}

} // namespace

/*
 * Plays PlayProgram variants through CSound on the disk device and checks the samples the device
 * wrote. The programs cover slowed speed, repeated copies with pauses, and play until stopped.
 * SoundingPart measures how long the output sounds, StrongestHz finds its pitch, and Correlation
 * compares each copy with the source. Every test plays to the device's SoundFinished, or stops
 * explicitly, before reading the output file. One test delays the device's first fill to check
 * that the played-frame count waits for the device.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numeric>
#include <vector>

#include "AudioDevice.h"
#include "CSound.h"
#include "DiskDeviceFixture.h"
#include "SpokenAudio.h"
#include "WaveImage.h"

namespace
{

constexpr int kRate = 16000;

std::vector<int16_t> Tone(double hz, int count, double amplitude = 12000.0)
{
    std::vector<int16_t> samples(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i)
        samples[i] =
            static_cast<int16_t>(std::lround(amplitude * std::sin(2 * M_PI * hz * i / kRate)));
    return samples;
}

// Distinct, non-zero samples, so a sample out of place or a gap shows.
std::vector<int16_t> Signal(int count)
{
    std::vector<int16_t> samples(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i)
        samples[i] = static_cast<int16_t>(((i * 7919 + 11) % 30000) + 1);
    return samples;
}

PlayProgram Program(double speed, int repeats, PlayProgram::Pause pause)
{
    // Fields other than speed, repeats and pause keep their default values.
    PlayProgram program;
    program.speed = speed;
    program.repeats = repeats;
    program.pause = pause;
    return program;
}

// The part of `samples` between its first and its last sample above `level`.
struct Sounding {
    std::size_t first = 0;
    std::size_t end = 0;
    double Seconds(int rate) const { return static_cast<double>(end - first) / rate; }
};

Sounding SoundingPart(const std::vector<int16_t>& samples, int level)
{
    Sounding part;
    const auto loud = [level](int16_t s) { return std::abs(s) > level; };
    const auto first = std::find_if(samples.begin(), samples.end(), loud);
    if (first == samples.end())
        return part;
    part.first = static_cast<std::size_t>(first - samples.begin());
    // end is one past the last sample above level: the reverse search counts the quiet samples at
    // the tail. For {0, 500, 0, 300, 0} at level 200, first is 1 and end is 4. With no loud sample
    // both stay 0, so Seconds returns 0.
    part.end = samples.size() -
               static_cast<std::size_t>(std::find_if(samples.rbegin(), samples.rend(), loud) -
                                        samples.rbegin());
    return part;
}

// The frequency of the strongest component between lowHz and highHz, from
// a Hann-windowed DFT evaluated every 0.05 Hz.
double StrongestHz(const int16_t* samples, std::size_t count, double lowHz, double highHz)
{
    double bestHz = 0.0;
    double bestPower = -1.0;
    // The scan evaluates one DFT bin at each candidate frequency, every 0.05 Hz; 200 to 240 Hz is
    // 801 bins. The Hann window narrows leakage from neighbouring frequencies, and count must be
    // at least 2 because it divides by count - 1. On ties the lowest frequency wins.
    for (double hz = lowHz; hz <= highHz; hz += 0.05) {
        double re = 0.0;
        double im = 0.0;
        for (std::size_t i = 0; i < count; ++i) {
            const double w = 0.5 - 0.5 * std::cos(2 * M_PI * i / (count - 1));
            const double phase = 2 * M_PI * hz * i / kRate;
            re += w * samples[i] * std::cos(phase);
            im -= w * samples[i] * std::sin(phase);
        }
        const double power = re * re + im * im;
        if (power > bestPower) {
            bestPower = power;
            bestHz = hz;
        }
    }
    return bestHz;
}

double Correlation(const int16_t* a, const int16_t* b, std::size_t n)
{
    double ab = 0, aa = 0, bb = 0;
    for (std::size_t i = 0; i < n; ++i) {
        ab += static_cast<double>(a[i]) * b[i];
        aa += static_cast<double>(a[i]) * a[i];
        bb += static_cast<double>(b[i]) * b[i];
    }
    // The result is the normalised correlation, between -1 and 1, so the result does not depend on
    // gain. It is 0 when either input is all zero.
    return aa > 0 && bb > 0 ? ab / std::sqrt(aa * bb) : 0.0;
}

class ProgramOnDiskDevice : public CSoundOnDiskDevice
{
protected:
    // Plays `samples` as `program` and waits until the device has played all of it.
    std::vector<int16_t> PlayToTheEnd(const std::vector<int16_t>& samples, int rate,
                                      const PlayProgram& program)
    {
        const std::vector<uint8_t> image =
            BuildWaveImage(samples.data(), static_cast<int>(samples.size()), rate, 16);
        CSound sound;
        EXPECT_TRUE(sound.Create(image.size(), image.data()));
        EXPECT_TRUE(sound.Play(program));
        // Waits up to 20 s for the device to report that the whole program, including every copy
        // and pause, has been played.
        EXPECT_TRUE(WaitFor([] { return AudioDevice::Instance().SoundFinished(); }, 20000));
        CSound::Stop(); // closing the device flushes what it wrote
        return Written();
    }
};

} // namespace

TEST_F(ProgramOnDiskDevice, HalfSpeedToneLastsTwiceAsLongAtItsPitch)
{
    const std::vector<int16_t> tone = Tone(220.0, kRate); // 1.0 s
    const std::vector<int16_t> written =
        PlayToTheEnd(tone, kRate, Program(0.5, 1, PlayProgram::Pause::None));
    const Sounding part = SoundingPart(written, 200);
    // A one-second tone at half speed should sound for 2 s, within 50 ms. Level 200 ignores
    // low-level edges.
    EXPECT_NEAR(part.Seconds(kRate), 2.0, 0.050);
    // This guarantees a full second of output around the middle, so the kRate-sample window
    // starting half a second before it stays inside the output.
    ASSERT_GT(part.end - part.first, static_cast<std::size_t>(kRate));
    const std::size_t middle = (part.first + part.end) / 2;
    // A strongest component within 2.2 Hz of 220 Hz shows that slowing the tone kept its pitch.
    EXPECT_NEAR(StrongestHz(written.data() + middle - kRate / 2, kRate, 200.0, 240.0), 220.0, 2.2);
}

TEST_F(ProgramOnDiskDevice, SpeechAt80PercentLasts125Percent)
{
    const spoken::Audio speech = spoken::Trimmed(
        spoken::Speak("The quick brown fox jumps over the lazy dog near the river bank."));
    // Speak yields no samples when espeak-ng cannot run, and the test is then skipped rather than
    // failed.
    if (speech.samples.empty())
        GTEST_SKIP() << "espeak-ng is not available";
    const std::vector<int16_t> written =
        PlayToTheEnd(speech.samples, speech.sampleRate, Program(0.8, 1, PlayProgram::Pause::None));
    const double source = SoundingPart(speech.samples, 64).Seconds(speech.sampleRate);
    const double slowed = SoundingPart(written, 64).Seconds(speech.sampleRate);
    // At 0.8 speed the sounding part should grow by 1 / 0.8 = 1.25, within 3 %. Both parts are
    // measured at the speech's own rate.
    EXPECT_NEAR(slowed / source, 1.25, 1.25 * 0.03) << source << " s became " << slowed << " s";
}

TEST_F(ProgramOnDiskDevice, ThreeCopiesWithOneSecondBetween)
{
    const std::vector<int16_t> range = Signal(8000); // 0.5 s
    const std::vector<int16_t> written =
        PlayToTheEnd(range, kRate, Program(1.0, 3, PlayProgram::Pause::OneSecond));
    const Sounding part = SoundingPart(written, 0);
    // Three 8000-sample copies and two 16000-sample pauses make 56000 samples; 640 samples (40 ms)
    // of slack are allowed.
    ASSERT_GE(part.end - part.first, 3u * 8000u + 2u * 16000u - 640u);
    std::size_t at = part.first;
    for (int copy = 0; copy < 3; ++copy) {
        SCOPED_TRACE(copy);
        ASSERT_LE(at + range.size(), written.size());
        // A correlation of at least 0.99 means each copy reproduces the range almost exactly, at
        // full speed.
        EXPECT_GE(Correlation(written.data() + at, range.data(), range.size()), 0.99);
        at += range.size();
        if (copy == 2)
            break;
        // The silence up to the next copy's first sample.
        const auto next = std::find_if(written.begin() + static_cast<long>(at), written.end(),
                                       [](int16_t s) { return s != 0; });
        const std::size_t gap = static_cast<std::size_t>(next - written.begin()) - at;
        // Each pause must be 16000 samples, within 320 samples (20 ms).
        EXPECT_NEAR(static_cast<double>(gap) / kRate, 1.0, 0.020);
        at += gap;
    }
    // Nothing after the third copy.
    EXPECT_TRUE(std::all_of(written.begin() + static_cast<long>(at), written.end(),
                            [](int16_t s) { return s == 0; }));
}

TEST_F(ProgramOnDiskDevice, StopEndsEveryCopyAtOnce)
{
    for (const double speed : {1.0, 0.5}) {
        SCOPED_TRACE(speed);
        const std::vector<int16_t> range = Tone(300.0, 4000);
        const std::vector<uint8_t> image = BuildWaveImage(range.data(), 4000, kRate, 16);
        CSound sound;
        ASSERT_TRUE(sound.Create(image.size(), image.data()));
        ASSERT_TRUE(
            sound.Play(Program(speed, PlayProgram::kUntilStopped, PlayProgram::Pause::None)));
        // Waits until more than 12000 frames have played, three copies' worth of the 4000-frame
        // range at full speed. Stop must then mark the sound finished at once, and the file must
        // not grow during the next 200 ms.
        ASSERT_TRUE(WaitFor([] { return AudioDevice::Instance().PlayedFrames() > 12000; }, 10000));
        CSound::Stop();
        EXPECT_TRUE(AudioDevice::Instance().SoundFinished());
        const std::size_t atStop = WrittenBytes();
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        EXPECT_EQ(WrittenBytes(), atStop);
    }
}

TEST_F(ProgramOnDiskDevice, ClockWaitsForADeviceThatStartsLate)
{
    const std::vector<int16_t> range = Signal(4000); // 250 ms
    const std::vector<uint8_t> image = BuildWaveImage(range.data(), 4000, kRate, 16);
    CSound sound;
    ASSERT_TRUE(sound.Create(image.size(), image.data()));
    AudioDevice& device = AudioDevice::Instance();
    // Holds the device's first fill back by 300 ms. At 250 ms PlayedFrames must still be 0, so the
    // count does not run ahead of a device that has not started.
    device.DelayFirstFillForTesting(300);
    const auto start = std::chrono::steady_clock::now();
    ASSERT_TRUE(sound.Play());
    std::this_thread::sleep_for(std::chrono::milliseconds(250));
    EXPECT_EQ(device.PlayedFrames(), 0);
    EXPECT_FALSE(device.SoundFinished());
    ASSERT_TRUE(WaitFor([&] { return device.SoundFinished(); }, 5000));
    // Finishing takes at least the 300 ms delay plus the 250 ms sound, and all 4000 frames must be
    // counted.
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(300 + 250));
    EXPECT_EQ(device.PlayedFrames(), 4000);
    CSound::Stop();
    EXPECT_TRUE(IsSoundThenSilence(Written(), range));
}

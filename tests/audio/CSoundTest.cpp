/*
 * Plays sounds through CSound while SDL's disk driver writes the device output to a file, then
 * reads that file back and checks it. Each test builds a WAV image with BuildWaveImage, creates a
 * CSound from it, plays it, and polls WrittenBytes through WaitFor until enough is written. It
 * then calls the static CSound::Stop before reading Written(), and the fixture's TearDown shuts
 * the sound down. The checks cover the sound followed by silence, an immediate stop, a second play
 * replacing the first, Create copying its input, an 8-bit image being refused, a missing driver,
 * and signal handlers.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <thread>
#include <vector>

#include <wx/init.h>
#include <wx/log.h>

#include "AudioDevice.h"
#include "CSound.h"
#include "CapturedLog.h"
#include "DeviceOutput.h"
#include "DiskDeviceFixture.h"
#include "WaveImage.h"

namespace fs = std::filesystem;

namespace
{

// Distinct, non-zero samples, so a sample out of place or a gap shows.
std::vector<int16_t> Signal(int count, int salt)
{
    std::vector<int16_t> samples(count);
    for (int i = 0; i < count; ++i)
        samples[i] = static_cast<int16_t>(((i * 7919 + salt) % 30000) + 1);
    return samples;
}

// gtest's ASSERT cannot be used in a function that returns a value, so a failed Create is only
// recorded, and the sound is still returned.
std::unique_ptr<CSound> MakeSound(const std::vector<int16_t>& samples, int sampleFreq)
{
    const std::vector<uint8_t> image =
        BuildWaveImage(samples.data(), static_cast<int>(samples.size()), sampleFreq, 16);
    auto sound = std::make_unique<CSound>();
    EXPECT_TRUE(sound->Create(image.size(), image.data()));
    return sound;
}

} // namespace

TEST_F(CSoundOnDiskDevice, DeviceWritesTheSoundThenSilence)
{
    const std::vector<int16_t> samples = Signal(4000, 1); // 250 ms
    auto sound = MakeSound(samples, 16000);
    ASSERT_TRUE(sound->Play());
    // 2 * 4000 bytes is the sound. The extra 2048 bytes are 1024 samples, the most leading silence
    // IsSoundThenSilence accepts, so the file must hold the whole sound even if it started late.
    ASSERT_TRUE(WaitFor([&] { return WrittenBytes() >= 2 * 4000 + 2048; }, 5000));
    CSound::Stop();

    EXPECT_TRUE(IsSoundThenSilence(Written(), samples));

    const double latency = AudioDevice::Instance().LastStartLatencyMs();
    // RecordProperty puts the latency into gtest's XML report, and printf shows it on the console.
    RecordProperty("play_to_first_sample_ms", std::to_string(latency));
    std::printf("play to first sample: %.2f ms\n", latency);
}

TEST_F(CSoundOnDiskDevice, StopSilencesAtOnce)
{
    const std::vector<int16_t> samples = Signal(32000, 2); // 2 s
    auto sound = MakeSound(samples, 16000);
    ASSERT_TRUE(sound->Play());
    ASSERT_TRUE(WaitFor([&] { return WrittenBytes() >= 2 * 1600; }, 5000));
    CSound::Stop();
    const std::size_t atStop = WrittenBytes();
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_EQ(WrittenBytes(), atStop);
    // 2 * samples.size() / 2 is 32000 bytes, half of the 64000-byte sound, so the stop must land
    // within the first of its two seconds.
    EXPECT_LT(atStop, 2 * samples.size() / 2) << "stopped long before the end";

    EXPECT_TRUE(IsBeginningOf(Written(), samples));
}

TEST_F(CSoundOnDiskDevice, SecondPlayReplacesTheFirst)
{
    const std::vector<int16_t> first = Signal(32000, 3);
    const std::vector<int16_t> second = Signal(2000, 4);
    auto firstSound = MakeSound(first, 16000);
    auto secondSound = MakeSound(second, 22050);
    ASSERT_TRUE(firstSound->Play());
    ASSERT_TRUE(WaitFor([&] { return WrittenBytes() >= 2 * 1600; }, 5000));
    ASSERT_TRUE(secondSound->Play());
    // Dropping the first sound right after the second play shows that the device no longer reads
    // the first sound's data.
    firstSound.reset(); // the device must not need the first sound any more
    ASSERT_TRUE(WaitFor([&] { return WrittenBytes() >= 2 * 2000 + 2048; }, 5000));
    CSound::Stop();

    // The device was reopened at the second sound's rate; nothing of the
    // first one follows it.
    EXPECT_TRUE(IsSoundThenSilence(Written(), second));
}

TEST_F(CSoundOnDiskDevice, CreateKeepsItsOwnCopy)
{
    std::vector<int16_t> samples = Signal(3000, 5);
    std::vector<uint8_t> image = BuildWaveImage(samples.data(), 3000, 16000, 16);
    CSound sound;
    ASSERT_TRUE(sound.Create(image.size(), image.data()));
    // The samples in the caller's buffer are overwritten after Create. If CSound kept pointing at
    // that buffer, the device would play 0x5555 words instead of the signal.
    std::fill(image.begin() + kWaveHeaderSize, image.end(), 0x55);
    ASSERT_TRUE(sound.Play());
    ASSERT_TRUE(WaitFor([&] { return WrittenBytes() >= 2 * 3000 + 2048; }, 5000));
    CSound::Stop();
    EXPECT_TRUE(IsSoundThenSilence(Written(), samples));
}

TEST_F(CSoundOnDiskDevice, ImageThatCannotBePlayedIsRefused)
{
    const std::vector<int16_t> samples = Signal(100, 6);
    std::vector<uint8_t> image = BuildWaveImage(samples.data(), 100, 16000, 16);
    // In the standard WAV header, offset 34 is the low byte of the bits-per-sample field.
    image[34] = 8; // 8 bits per sample
    CSound sound;
    EXPECT_FALSE(sound.Create(image.size(), image.data()));
    EXPECT_FALSE(sound.IsOk());
    EXPECT_FALSE(sound.Play());
}

TEST_F(CSoundOnDiskDevice, WithoutAudioDeviceOneMessageAndNoCrash)
{
    ::setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
    CapturedLog log;
    auto sound = MakeSound(Signal(1600, 7), 16000);
    EXPECT_FALSE(sound->Play());
    EXPECT_FALSE(sound->Play());
    CSound::Stop();
    EXPECT_FALSE(sound->Play());
    // FlushActive hands any buffered wx log messages to CapturedLog before they are counted.
    wxLog::FlushActive();
    ASSERT_EQ(log.messages.size(), 1u);
    EXPECT_NE(log.messages[0].find("no-such-driver"), wxString::npos) << log.messages[0];
}

TEST_F(CSoundOnDiskDevice, LeavesSignalsToTheProgram)
{
    auto sound = MakeSound(Signal(1600, 8), 16000);
    ASSERT_TRUE(sound->Play()); // starts SDL
    for (const int signal : {SIGINT, SIGTERM}) {
        struct sigaction action {
        };
        // A null new action makes sigaction only read the current handler. After SDL has started,
        // SIGINT and SIGTERM must still be at SIG_DFL.
        ASSERT_EQ(::sigaction(signal, nullptr, &action), 0);
        EXPECT_EQ(action.sa_handler, SIG_DFL) << "signal " << signal;
    }
}

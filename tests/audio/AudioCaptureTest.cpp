#include "AudioCapture.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

namespace
{

constexpr int kRate = 44100;

// Raw signed 16-bit little-endian samples, as SDL's disk driver reads them.
std::string WriteRaw(const std::vector<int16_t>& samples)
{
    const std::string path = (std::filesystem::temp_directory_path() /
                              ("capture-in-" + std::to_string(::getpid()) + ".raw"))
                                 .string();
    std::ofstream out(path, std::ios::binary);
    for (const int16_t s : samples) {
        const auto u = static_cast<uint16_t>(s);
        out.put(static_cast<char>(u & 0xff));
        out.put(static_cast<char>(u >> 8));
    }
    return path;
}

bool WaitUntilFull(const AudioCapture& capture)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!capture.IsFull() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    return capture.IsFull();
}

class AudioCaptureTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ::setenv("SDL_AUDIODRIVER", "disk", 1);
        ::setenv("SDL_DISKAUDIODELAY", "1", 1); // faster than real time
    }
    // The playback tests of the same program run at the real pace.
    void TearDown() override
    {
        ::unsetenv("SDL_DISKAUDIODELAY");
        ::unsetenv("SDL_DISKAUDIOFILEIN");
    }
};

TEST_F(AudioCaptureTest, KeepsExactlyWhatTheDeviceDeliversUpToTheLimit)
{
    // 0.3 s of a pattern no conversion would leave as it is, with one sample
    // at full scale; the driver delivers silence once the file ends.
    std::vector<int16_t> fed(kRate * 3 / 10);
    for (std::size_t i = 0; i < fed.size(); ++i)
        fed[i] = static_cast<int16_t>((static_cast<int>(i) * 7919) % 60001 - 30000);
    fed[1000] = 32767;
    const std::string path = WriteRaw(fed);
    ::setenv("SDL_DISKAUDIOFILEIN", path.c_str(), 1);

    const std::size_t limit = fed.size() + kRate / 10;
    AudioCapture capture;
    ASSERT_TRUE(capture.Start(kRate, limit)) << capture.Problem();
    ASSERT_TRUE(WaitUntilFull(capture));
    capture.Stop();
    std::filesystem::remove(path);

    const std::vector<int16_t> samples = capture.Samples();
    ASSERT_EQ(samples.size(), limit);
    EXPECT_TRUE(std::equal(fed.begin(), fed.end(), samples.begin()));
    EXPECT_TRUE(
        std::all_of(samples.begin() + fed.size(), samples.end(), [](int16_t s) { return s == 0; }));
    EXPECT_TRUE(capture.Clipped());
    EXPECT_NEAR(capture.TakePeakDbfs(), 0.0, 0.01);
    EXPECT_EQ(capture.TakePeakDbfs(), -120.0); // nothing new since
    EXPECT_GT(capture.BufferSeconds(), 0.0);
    EXPECT_GE(capture.FirstBufferNs(), 0);
}

TEST_F(AudioCaptureTest, NoDeviceIsOneClearFailure)
{
    ::setenv("SDL_DISKAUDIOFILEIN", "/nonexistent/quillaby/capture.raw", 1);
    AudioCapture capture;
    EXPECT_FALSE(capture.Start(kRate, kRate));
    EXPECT_FALSE(capture.Problem().empty());
    EXPECT_FALSE(capture.IsOpen());
    EXPECT_TRUE(capture.Samples().empty());
}

TEST(PlaybackAlignment, ShiftsTheAttemptOntoTheModel)
{
    // Played at 1.000 s, heard 10 ms later; the first capture buffer came at
    // 0.900 s and holds 20 ms: the model starts 130 ms into the attempt.
    EXPECT_EQ(PlaybackAlignment(1'000'000'000, 0.010, 900'000'000, 0.020, 1000), 130);
    EXPECT_EQ(PlaybackAlignment(900'000'000, 0.0, 1'000'000'000, 0.0, 1000), -100);

    const std::vector<int16_t> samples = {1, 2, 3, 4, 5};
    EXPECT_EQ(ShiftedBy(samples, 2), (std::vector<int16_t>{3, 4, 5, 0, 0}));
    EXPECT_EQ(ShiftedBy(samples, -2), (std::vector<int16_t>{0, 0, 1, 2, 3}));
    EXPECT_EQ(ShiftedBy(samples, 9), (std::vector<int16_t>(5, 0)));
}

} // namespace

/*
 * Tests AudioFileReader by writing audio into a TempFolder, converting it to other formats with
 * sox through the `spoken` helpers, then reading each file whole as mono floats with ReadAll.
 * Lossless files are compared sample by sample with the written samples scaled by 1/32768, while
 * resampled or lossy ones are compared only by length and RMS level. Failures are judged by the
 * reader's Error text, which must quote the path between 「 and 」 and contain an expected phrase. A
 * float WAV built byte by byte checks how non-finite samples are read.
 */
#include "AudioFileReader.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <limits>
#include <vector>

#include "DecodedSamples.h"
#include "SpokenAudio.h"
#include "TempFolder.h"

namespace
{

// Gives rate * seconds samples of a sine at `hz`, rounded to int16. `amplitude` is in sample
// units, so 12000 peaks at about 0.37 of full scale.
spoken::Audio Tone(double hz, int rate, double seconds, double amplitude)
{
    spoken::Audio audio{rate, {}};
    for (int i = 0; i < static_cast<int>(rate * seconds); ++i)
        audio.samples.push_back(
            static_cast<int16_t>(std::lround(amplitude * std::sin(2 * M_PI * hz * i / rate))));
    return audio;
}

void WriteBytes(const std::string& path, const std::string& bytes)
{
    // The stream is a temporary, so it is flushed and closed at the end of this statement, before
    // any reader opens the file.
    std::ofstream(path, std::ios::binary) << bytes;
}

} // namespace

// One second of two tones, left and right, in the formats a learner's
// material comes in. Each is read mixed to one channel at its own rate.
TEST(AudioFileReader, ReadsEveryFormatMixedToOneChannel)
{
    TempFolder folder;
    const int rate = 22050;
    const spoken::Audio left = Tone(440, rate, 1.0, 12000);
    const spoken::Audio right = Tone(660, rate, 1.0, 6000);
    ASSERT_TRUE(spoken::WriteWav(folder / "left.wav", left));
    ASSERT_TRUE(spoken::WriteWav(folder / "right.wav", right));
    ASSERT_TRUE(spoken::WriteWavWithList(folder / "list.wav", left));
    // sox -M merges its inputs as channels, so left.wav becomes the first channel of stereo.wav
    // and right.wav the second.
    ASSERT_TRUE(spoken::Run(
        {"sox", "-M", folder / "left.wav", folder / "right.wav", folder / "stereo.wav"}));
    // The mean of the two channels, for the stereo cases.
    std::vector<float> mix(left.samples.size());
    // For example, channel values 12000 and 6000 give (12000 + 6000) / 2 / 32768 ≈ 0.2747.
    for (std::size_t i = 0; i < mix.size(); ++i)
        mix[i] = (left.samples[i] + right.samples[i]) / 2.0f / 32768.0f;
    std::vector<float> mono(left.samples.begin(), left.samples.end());
    for (float& s : mono)
        s /= 32768.0f;

    struct Case {
        const char* file;
        const char* from;
        std::vector<std::string> sox;
        int rate;
        int channels;
        bool stereo;   // compared with the mix, else with the left tone
        bool lossless; // compared sample by sample, else by level
    };
    // A null `from` means the file was already written above; otherwise `from` is converted to
    // `file` with the `sox` options. The 8 kHz and MP3 cases change the rate, so only their level
    // is compared.
    const Case cases[] = {
        {"list.wav", nullptr, {}, rate, 1, false, true},
        {"stereo.wav", nullptr, {}, rate, 2, true, true},
        {"24.wav", "left.wav", {"-b", "24"}, rate, 1, false, true},
        {"float.wav", "left.wav", {"-e", "floating-point", "-b", "32"}, rate, 1, false, true},
        {"8k.wav", "left.wav", {"-r", "8000"}, 8000, 1, false, false},
        {"stereo.flac", "stereo.wav", {}, rate, 2, true, true},
        {"stereo.ogg", "stereo.wav", {}, rate, 2, true, false},
        {"stereo.mp3", "stereo.wav", {"-r", "44100"}, 44100, 2, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        if (c.from != nullptr) {
            ASSERT_TRUE(spoken::Convert(folder / c.from, folder / c.file, c.sox));
        }
        AudioFileReader reader;
        ASSERT_TRUE(reader.Open(folder / c.file)) << reader.Error();
        EXPECT_EQ(reader.SampleRate(), c.rate);
        EXPECT_EQ(reader.Channels(), c.channels);
        // Blocks of 1000 make a one-second file at 22050 Hz take 22 full reads and one of 50
        // samples, so reads cross block edges.
        const std::vector<float> read = ReadAll(reader, 1000);
        EXPECT_TRUE(reader.Error().empty()) << reader.Error();
        const std::vector<float>& expected = c.stereo ? mix : mono;
        if (c.lossless) {
            // A tolerance of 1e-4 is about 3.3 steps of 16-bit audio, which leaves room for 24-bit
            // and float round trips.
            ASSERT_EQ(read.size(), expected.size());
            for (std::size_t i = 0; i < read.size(); ++i)
                ASSERT_NEAR(read[i], expected[i], 1e-4) << "sample " << i;
        } else {
            // The length must be within 10% of one second at the file's own rate, and the RMS
            // within 10% of the expected one.
            EXPECT_NEAR(read.size() / double(c.rate), 1.0, 0.1);
            EXPECT_NEAR(Rms(read), Rms(expected), 0.1 * Rms(expected));
        }
    }
}

TEST(AudioFileReader, SaysWhyAFileCannotBeRead)
{
    TempFolder folder;
    ASSERT_TRUE(spoken::WriteWav(folder / "tone.wav", Tone(300, 22050, 3.0, 9000)));
    ASSERT_TRUE(spoken::Convert(folder / "tone.wav", folder / "tone.mp3"));
    ASSERT_TRUE(spoken::WriteCutCopy(folder / "tone.mp3", folder / "cut.mp3"));
    // Long enough that its frames are walked in several pieces of the file.
    ASSERT_TRUE(spoken::WriteWav(folder / "long.wav", Tone(300, 22050, 20.0, 9000)));
    // "-C 128" asks sox for a 128 kbit/s MP3: 20 s × 16000 bytes/s ≈ 320000 bytes, above the
    // 200000 asserted next.
    ASSERT_TRUE(spoken::Convert(folder / "long.wav", folder / "long.mp3", {"-C", "128"}));
    ASSERT_GT(std::filesystem::file_size(folder / "long.mp3"), 200000u);
    ASSERT_TRUE(spoken::WriteCutCopy(folder / "long.mp3", folder / "long-cut.mp3"));
    WriteBytes(folder / "notes.wav", "These are my notes, not a recording.\n");
    WriteBytes(folder / "empty.mp3", "");
    // A directory with an audio extension must be refused as a folder, not read as a file.
    std::filesystem::create_directory(folder / "folder.wav");
    // A WAV header with no samples after it.
    ASSERT_TRUE(spoken::WriteWav(folder / "silent.wav", spoken::Audio{22050, {}}));

    struct Case {
        const char* file;
        const char* says; // part of the message
    };
    const Case cases[] = {
        {"missing.wav", "見つかりません"}, {"folder.wav", "フォルダです"},
        {"empty.mp3", "空のファイル"},     {"notes.wav", "音声ファイルとして読めません"},
        {"cut.mp3", "途中で切れています"}, {"long-cut.mp3", "途中で切れています"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        AudioFileReader reader;
        // A cut file may open and fail only once reading reaches its end, so a failure from either
        // Open or the reading counts.
        bool failed = !reader.Open(folder / c.file);
        if (!failed) {
            ReadAll(reader, 1000);
            failed = !reader.Error().empty();
        }
        ASSERT_TRUE(failed);
        EXPECT_NE(reader.Error().find("「" + (folder / c.file) + "」"), std::string::npos)
            << reader.Error();
        EXPECT_NE(reader.Error().find(c.says), std::string::npos) << reader.Error();
    }

    // The whole MP3 reads without a complaint; a header alone reads as nothing.
    for (const char* whole : {"tone.mp3", "long.mp3", "silent.wav"}) {
        AudioFileReader reader;
        // silent.wav has a header and no samples; it opens, reads nothing and must leave Error
        // empty.
        ASSERT_TRUE(reader.Open(folder / whole)) << reader.Error();
        ReadAll(reader, 1000);
        EXPECT_TRUE(reader.Error().empty()) << whole << ": " << reader.Error();
    }
}

// Found by fuzzing: a float WAV whose samples are not numbers, infinite or
// so large that two channels' sum overflows. They read as silence, and the
// rest of the file as stored.
TEST(AudioFileReader, NonFiniteFloatSamplesReadAsSilence)
{
    const float inf = std::numeric_limits<float>::infinity();
    const float big = std::numeric_limits<float>::max();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // Stereo frames: (left, right).
    const std::vector<float> frames = {0.5f, 0.25f, nan, 0.5f,  inf,   0.0f,  -inf,
                                       -inf, big,   big, 1e30f, 1e30f, -0.5f, -0.25f};
    std::string bytes;
    // Appends the lowest `count` bytes of `value`, least significant first, as RIFF's
    // little-endian fields need.
    const auto put = [&bytes](uint32_t value, int count) {
        for (int i = 0; i < count; ++i)
            bytes += static_cast<char>(value >> (8 * i));
    };
    const uint32_t dataBytes = static_cast<uint32_t>(frames.size() * 4);
    bytes += "RIFF";
    // RIFF size = 4 ("WAVE") + 26 (the fmt chunk's 8-byte header and 18-byte body) + 8 (data
    // header) + 56 data bytes = 94.
    put(4 + 26 + 8 + dataBytes, 4);
    bytes += "WAVEfmt ";
    // 18 bytes: the 16 standard fmt fields plus the 2-byte extension size written as 0 below.
    put(18, 4);
    put(3, 2); // IEEE float
    // Two channels at 16000 Hz, byte rate 16000 × 8 and block align 8, for two 4-byte floats per
    // frame.
    put(2, 2);
    put(16000, 4);
    put(16000 * 8, 4);
    put(8, 2);
    put(32, 2);
    put(0, 2);
    bytes += "data";
    put(dataBytes, 4);
    for (const float f : frames) {
        uint32_t bits = 0;
        // memcpy takes the float's IEEE bits unchanged, so NaN and infinity are stored exactly.
        std::memcpy(&bits, &f, 4);
        put(bits, 4);
    }
    TempFolder folder;
    WriteBytes(folder / "odd.wav", bytes);

    AudioFileReader reader;
    ASSERT_TRUE(reader.Open(folder / "odd.wav")) << reader.Error();
    const std::vector<float> read = ReadAll(reader, 1000);
    EXPECT_TRUE(reader.Error().empty()) << reader.Error();
    // Each frame reads as the mean of its channels: (0.5 + 0.25) / 2 = 0.375. Frames with NaN or
    // infinity, and the max-float pair whose sum overflows, read as 0. The 1e30 pair reads as
    // 1e30, with no clamping to ±1.
    const std::vector<float> expected = {0.375f, 0.0f, 0.0f, 0.0f, 0.0f, 1e30f, -0.375f};
    EXPECT_EQ(read, expected);
}

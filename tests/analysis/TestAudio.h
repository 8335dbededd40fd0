#pragma once

// Test audio made by code: WAV files byte by byte, tones, and a working memory
// loaded from a file.

#include "CWavPara.h"
#include "CWorkMemory.h"

#include <cstdint>
#include <string>
#include <vector>

namespace testaudio
{

// The fields of a canonical 44-byte header, each of which a test may spoil.
struct WavHeader {
    std::string riff = "RIFF";
    std::string wave = "WAVE";
    std::string fmt = "fmt ";
    int32_t fmtSize = 16;
    int16_t channels = 1;
    int32_t sampleRate = 44100;
    int16_t bits = 16;
    std::string data = "data";
    int64_t dataSize = -1; // -1: the size of the samples given
};

std::vector<unsigned char> WavBytes(const WavHeader& h, const std::vector<int16_t>& samples);

// A file in the test's temporary directory, removed when the object goes.
class TempFile
{
public:
    explicit TempFile(const std::vector<unsigned char>& bytes);
    ~TempFile();
    TempFile(const TempFile&) = delete;
    TempFile& operator=(const TempFile&) = delete;
    const std::string& Path() const { return m_path; }

private:
    std::string m_path;
};

// sum of amplitude[h] * sin(2 pi (h+1) f t), rounded to 16 bits.
std::vector<int16_t> Harmonics(double f, const std::vector<double>& amplitudes, int sampleRate,
                               int count);

// The path of a committed recording in tests/analysis/fixtures.
std::string FixturePath(const std::string& name);

// Opens a file and sets up the memory as the program does when it loads a
// lesson; false when any step fails.
bool LoadForAnalysis(const std::string& path, CWavPara& wave, CWorkMemory& memory);

} // namespace testaudio

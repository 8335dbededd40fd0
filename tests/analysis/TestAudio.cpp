/*
 * Builds WAV files byte by byte from a header whose fields a test may spoil, writes them to
 * temporary files that are deleted with their object, synthesises harmonic tones, and loads a file
 * into working memory. WavBytes lays out the fields in order, using Put for little-endian numbers
 * and PutTag for four-character tags. TempFile takes those bytes and names a file unique to the
 * process and the object. LoadForAnalysis runs open, parameter setup and sample fill in order and
 * stops at the first step that fails.
 */
#include "TestAudio.h"

#include "AnalysisParameters.h"

#include <atomic>
#include <cmath>
#include <cstdio>
#include <unistd.h>

namespace testaudio
{

namespace
{

// Writes the low `bytes` bytes of v, least significant first: v = 0x12345678 with bytes = 2 gives
// 0x78, 0x34.
void Put(std::vector<unsigned char>& out, uint32_t v, int bytes)
{
    for (int i = 0; i < bytes; ++i) {
        out.push_back(static_cast<unsigned char>(v >> (8 * i)));
    }
}

void PutTag(std::vector<unsigned char>& out, const std::string& tag)
{
    for (size_t i = 0; i < 4; ++i) {
        // A short tag is padded with spaces and a long one is cut to four bytes, so a spoiled tag
        // never shifts the fields after it.
        out.push_back(i < tag.size() ? static_cast<unsigned char>(tag[i]) : ' ');
    }
}

} // namespace

std::vector<unsigned char> WavBytes(const WavHeader& h, const std::vector<int16_t>& samples)
{
    std::vector<unsigned char> out;
    const uint32_t bytes = static_cast<uint32_t>(samples.size() * 2);
    PutTag(out, h.riff);
    // The size is 36 plus the sample bytes whatever fmtSize says: 100 samples give 236.
    Put(out, 36 + bytes, 4);
    PutTag(out, h.wave);
    PutTag(out, h.fmt);
    Put(out, h.fmtSize, 4);
    Put(out, 1, 2);
    Put(out, static_cast<uint16_t>(h.channels), 2);
    Put(out, h.sampleRate, 4);
    // Byte rate and block align assume 2 bytes per sample whatever h.bits holds: 44100 Hz mono
    // gives 88200 and 2.
    Put(out, h.sampleRate * 2 * h.channels, 4);
    Put(out, 2 * h.channels, 2);
    Put(out, static_cast<uint16_t>(h.bits), 2);
    PutTag(out, h.data);
    // A negative dataSize stands for the true byte count of the samples.
    Put(out, h.dataSize < 0 ? bytes : static_cast<uint32_t>(h.dataSize), 4);
    for (const int16_t s : samples) {
        // Negative samples go out as two's complement: -1 gives 0xFF 0xFF.
        Put(out, static_cast<uint16_t>(s), 2);
    }
    return out;
}

TempFile::TempFile(const std::vector<unsigned char>& bytes)
{
    // The process id keeps parallel test processes apart, and the counter keeps this process's
    // files apart.
    static std::atomic<int> counter{0};
    const char* dir = std::getenv("TMPDIR");
    m_path = std::string(dir ? dir : "/tmp") + "/quillaby-test-" + std::to_string(getpid()) + "-" +
             std::to_string(counter++) + ".wav";
    std::FILE* f = std::fopen(m_path.c_str(), "wb");
    // If the file cannot be opened nothing is written, but Path still returns the name and the
    // destructor's remove simply fails.
    if (f) {
        std::fwrite(bytes.data(), 1, bytes.size(), f);
        std::fclose(f);
    }
}

TempFile::~TempFile()
{
    std::remove(m_path.c_str());
}

std::vector<int16_t> Harmonics(double f, const std::vector<double>& amplitudes, int sampleRate,
                               int count)
{
    std::vector<int16_t> out(count);
    for (int i = 0; i < count; ++i) {
        double v = 0.0;
        for (size_t h = 0; h < amplitudes.size(); ++h) {
            // Harmonic h has frequency (h+1)·f. For example, with amplitudes {1000}, f = 441 and a
            // rate of 44100, sample 25 is 1000·sin(π/2) = 1000.
            v += amplitudes[h] * std::sin(2.0 * M_PI * (h + 1) * f * i / sampleRate);
        }
        out[i] = static_cast<int16_t>(std::lround(v));
    }
    return out;
}

std::string FixturePath(const std::string& name)
{
    return std::string(QUILLABY_TEST_FIXTURES) + "/" + name;
}

bool LoadForAnalysis(const std::string& path, CWavPara& wave, CWorkMemory& memory)
{
    // && short-circuits, so a failed open skips the parameter setup and the sample fill.
    return wave.Open(path) == 0 && SetAnalysisParameters(wave, memory) == 0 &&
           FillSpanSamples(wave, memory);
}

} // namespace testaudio

// quillaby-analyze-bound: the yardstick of quillaby-analyze as a whole
// process. It does the same work with FftwBound's analysis: reads the same
// WAV file, writes the same files into the folder (with the tool's own
// writers, so the output costs the same), and touches only the memory that
// work needs: the span and two maps, converted where they lie. Benchmarks
// only (bench_analyze_process runs it beside the tool).

#include "AnalysisExport.h"
#include "AnalysisParameters.h"
#include "CWavPara.h"
#include "CWorkMemory.h"
#include "FftwBound.h"
#include "ParallelFor.h"

#include "CanonicalWav.h"

#include <fftw3.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace
{

const char* const kUsage =
    "Usage: quillaby-analyze-bound FILE.wav --out DIR [--threads N] [--wisdom FILE]\n"
    "\n"
    "Writes what quillaby-analyze writes, computed with FFTW (a yardstick for\n"
    "benchmarks). --wisdom names FFTW's plans: read when the file exists, else\n"
    "written after planning, so that later runs do not plan again.\n";

constexpr long long kBlockFrames = 1 << 17;

struct Options {
    std::string input;
    std::string outDir;
    std::string wisdom;
    int threads = 0;
};

bool Parse(int argc, char** argv, Options& o)
{
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--out" && i + 1 < argc) {
            o.outDir = argv[++i];
        } else if (arg == "--threads" && i + 1 < argc) {
            o.threads = std::atoi(argv[++i]);
        } else if (arg == "--wisdom" && i + 1 < argc) {
            o.wisdom = argv[++i];
        } else if (!arg.empty() && arg[0] != '-' && o.input.empty()) {
            o.input = arg;
        } else {
            return false;
        }
    }
    return !o.input.empty() && !o.outDir.empty() && o.threads >= 0;
}

int Fail(const std::string& what)
{
    std::fprintf(stderr, "quillaby-analyze-bound: %s\n", what.c_str());
    return 1;
}

struct FileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
};

uint32_t Le32(const unsigned char* b)
{
    return static_cast<uint32_t>(b[0]) | static_cast<uint32_t>(b[1]) << 8 |
           static_cast<uint32_t>(b[2]) << 16 | static_cast<uint32_t>(b[3]) << 24;
}

int16_t Le16(const unsigned char* b)
{
    return static_cast<int16_t>(b[0] | b[1] << 8);
}

// The canonical file as the tool reads it: the header, the channel-1
// samples of the span as doubles into the memory sized for them, and the
// extremes of the whole data chunk. Little-endian machines only (so is the
// yardstick's use).
int Analyse(const Options& o)
{
    std::unique_ptr<std::FILE, FileCloser> file(std::fopen(o.input.c_str(), "rb"));
    unsigned char h[canonical_wav::kHeaderSize];
    if (!file || std::fread(h, 1, sizeof h, file.get()) != sizeof h ||
        std::memcmp(h, "RIFF", 4) != 0 || std::memcmp(h + 8, "WAVE", 4) != 0 ||
        std::memcmp(h + 36, "data", 4) != 0 || Le16(h + 34) != 16 ||
        (Le16(h + 22) != 1 && Le16(h + 22) != 2)) {
        return Fail(o.input + ": not a canonical 16-bit WAV file of one or two channels");
    }
    CWavPara wave;
    wave.m_channelCount = Le16(h + 22);
    wave.m_sampleFreq = static_cast<int>(Le32(h + 24));
    wave.m_quantBit = 16;
    const auto here = std::ftell(file.get());
    std::fseek(file.get(), 0, SEEK_END);
    const long long present = std::ftell(file.get()) - here;
    std::fseek(file.get(), here, SEEK_SET);
    const long long bytes = std::min<long long>(Le32(h + 40), present);
    const size_t channels = static_cast<size_t>(wave.m_channelCount);
    wave.m_totalLength = static_cast<int>(bytes / 2 / static_cast<long long>(channels));
    wave.m_analysisLength = std::min(wave.m_totalLength, wave.m_maxAnalysisLength);

    CWorkMemory memory;
    if (SetAnalysisParameters(wave, memory) != 0) {
        return Fail(o.input + ": too short to analyse");
    }
    const size_t blockFrames =
        static_cast<size_t>(std::min<long long>(kBlockFrames, std::max(wave.m_totalLength, 1)));
    std::unique_ptr<int16_t[]> block(new int16_t[blockFrames * channels]);
    // Everything the analysis writes is written in full: huge pages.
    for (WorkArray* array :
         {&memory.m_spanSamples, &memory.m_powerDbMap, &memory.m_restoredDbMap}) {
        AdviseHugePages(*array);
    }
    double* span = memory.m_spanSamples.data();
    const size_t spanLength = memory.m_spanSamples.size();
    int16_t low = 0, high = 0;
    for (size_t frame = 0; frame < static_cast<size_t>(wave.m_totalLength);) {
        const size_t want = std::min(blockFrames, wave.m_totalLength - frame);
        if (std::fread(block.get(), 2 * channels, want, file.get()) != want) {
            return Fail(o.input + ": cannot be read");
        }
        if (frame == 0) {
            low = high = block[0];
        }
        for (size_t j = 0; j < want; ++j) {
            const int16_t v = block[j * channels];
            low = std::min(low, v);
            high = std::max(high, v);
        }
        for (size_t j = 0; j < want && frame + j < spanLength; ++j) {
            span[frame + j] = block[j * channels];
        }
        frame += want;
    }
    wave.m_minSample = low;
    wave.m_maxSample = high;

    const int n = memory.m_ssftSize;
    const bool haveWisdom =
        !o.wisdom.empty() && fftw_import_wisdom_from_filename(o.wisdom.c_str()) != 0;
    FftwBound bound(n);
    if (!o.wisdom.empty() && !haveWisdom) {
        fftw_export_wisdom_to_filename(o.wisdom.c_str());
    }
    const double noise = wave.m_noiseParameter;
    std::vector<double> frame0Power(n / 2), frame0(n / 2);
    bound.FirstFrame(span, noise, frame0Power.data(), frame0.data());
    bound.Analyse(span, memory.m_repeatTimes, noise, wave.m_sampleFreq, memory,
                  ResolveThreadCount(o.threads));

    const bool written = WriteAnalysis(o.outDir, wave, memory, frame0.data());
    return written ? 0 : Fail("cannot write the results into " + o.outDir);
}

} // namespace

int main(int argc, char** argv)
{
    Options options;
    if (!Parse(argc, argv, options)) {
        std::fputs(kUsage, stderr);
        return 2;
    }
    return Analyse(options);
}

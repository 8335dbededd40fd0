// Any bytes as a WAV file: Open must return a result code and never crash;
// what it accepts must load and analyse like a lesson's recording.

#include "AnalysisParameters.h"
#include "CWavPara.h"
#include "CWorkMemory.h"
#include "FrameAnalysis.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

namespace
{

const std::string& InputPath()
{
    static const std::string path = [] {
        const char* dir = std::getenv("TMPDIR");
        return std::string(dir ? dir : "/tmp") + "/quillaby-fuzz-" + std::to_string(getpid()) +
               ".wav";
    }();
    return path;
}

bool WriteInput(const uint8_t* data, size_t size)
{
    std::FILE* f = std::fopen(InputPath().c_str(), "wb");
    if (!f) {
        return false;
    }
    const bool ok = std::fwrite(data, 1, size, f) == size;
    return std::fclose(f) == 0 && ok;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (!WriteInput(data, size)) {
        return 0;
    }
    CWavPara wave;
    const int code = wave.Open(InputPath());
    if (code != 0 && code != 1 && code != 2 && code != 4 && code != 5) {
        std::abort();
    }
    if (code != 0) {
        return 0;
    }
    if (wave.m_analysisLength < 0 || wave.m_analysisLength > wave.m_totalLength ||
        wave.m_minSample > wave.m_maxSample) {
        std::abort();
    }
    CWorkMemory memory;
    if (SetAnalysisParameters(wave, memory) != 0 || !FillSpanSamples(wave, memory)) {
        return 0;
    }
    const ShownBins shown = ShownBinRange(wave, memory);
    if (shown.low < 0 || shown.high > memory.m_ssftSize / 2) {
        std::abort();
    }
    if (!AnalyseFrameAt(memory, 0, wave.m_noiseParameter)) {
        std::abort();
    }
    wave.Close();
    if (wave.FillPlaySamples()) {
        std::abort();
    }
    return 0;
}

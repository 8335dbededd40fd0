/*
 * Turns a recording's sample rate and analysis length into frame size, frame count and display
 * range, then sizes the working memory and stores the range; SetAnalysisParameters must succeed
 * before FillSpanSamples or ShownBinRange, which read the sizes it leaves in CWorkMemory.
 */
#include "AnalysisParameters.h"

#include <algorithm>

namespace
{

bool IsLowRate(int sampleFreq)
{
    return sampleFreq < 22050;
}

} // namespace

int FrameSizeFor(int sampleFreq)
{
    return IsLowRate(sampleFreq) ? 2048 : 4096;
}

int MinimumAnalysisLength(int sampleFreq)
{
    // Exactly one frame: FrameCountFor(N + 513, N) = 512 / 512 = 1.
    return FrameSizeFor(sampleFreq) + kFrameInterval + 1;
}

int FrameCountFor(int analysisLength, int frameSize)
{
    // At 44,100 Hz with 441,000 samples: (441,000 - 4096 - 1) / 512 = 853 frames, truncated.
    return static_cast<int>((static_cast<long long>(analysisLength) - frameSize - 1) /
                            kFrameInterval);
}

int SetAnalysisParameters(CWavPara& wave, CWorkMemory& memory)
{
    wave.m_noiseParameter = kLessonNoiseParameter;
    const int frameSize = FrameSizeFor(wave.m_sampleFreq);
    const int frames = FrameCountFor(wave.m_analysisLength, frameSize);
    if (memory.Allocate(frameSize, wave.m_analysisLength, kFrameInterval, frames) != 0) {
        return 1;
    }
    const bool low = IsLowRate(wave.m_sampleFreq);
    if (wave.SetDisplayRange(0, low ? 6000 : 8000, low ? -130.0 : -160.0, 0.0) != 0) {
        return 2;
    }
    return 0;
}

bool FillSpanSamples(CWavPara& wave, CWorkMemory& memory)
{
    if (memory.IsEmpty()) {
        return false;
    }
    // Straight from the recording's samples: the span is all of the analysis
    // block the analysis reads.
    AdviseHugePages(memory.m_spanSamples);
    return wave.CopyAnalysisBlock(memory.m_spanSamples.data(), memory.m_executionSize);
}

ShownBins ShownBinRange(const CWavPara& wave, const CWorkMemory& memory)
{
    const int bins = memory.m_ssftSize / 2;
    if (bins < 1 || wave.m_sampleFreq <= 0) {
        return {0, -1};
    }
    // At 44,100 Hz with N = 4096: binHz = 22,050 / 2048, about 10.77, so 8000 Hz maps to bin 743.
    const double binHz = wave.m_sampleFreq * 0.5 / bins;
    auto bin = [&](int hz) { return static_cast<int>(std::clamp(hz / binHz, 0.0, 1.0 * bins)); };
    return {bin(wave.m_lowFreq), bin(wave.m_highFreq)};
}

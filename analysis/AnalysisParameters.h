#pragma once

#include "CWavPara.h"
#include "CWorkMemory.h"

// The numbers that shape the analysis of a recording, all derived from its
// sample rate and length when it is loaded.

constexpr int kFrameInterval = 512; // hop between frames, samples
constexpr float kLessonNoiseParameter = 0.0005f;

// Frame size N: 2048 below 22,050 Hz, else 4096.
int FrameSizeFor(int sampleFreq);

// The shortest analysis block that gives one frame: N + 513 samples.
int MinimumAnalysisLength(int sampleFreq);

// Frames F of an analysis block: (analysisLength - N - 1) / 512, truncated
// toward zero. Below one frame's worth of samples this is 0 or negative, and
// CWorkMemory::Allocate refuses it.
int FrameCountFor(int analysisLength, int frameSize);

// The load-time settings, in this order: the noise parameter, the working
// memory (CWorkMemory::Allocate) and the display range (0 .. 6000 Hz and
// -130 .. 0 dB below 22,050 Hz, else 0 .. 8000 Hz and -160 .. 0 dB).
// Returns 0 ok, 1 when the memory could not be sized (too short a recording
// or no memory), 2 when the display range was refused (no sample rate).
int SetAnalysisParameters(CWavPara& wave, CWorkMemory& memory);

// Copies the first m_executionSize samples of the analysis block of `wave`
// into memory.m_spanSamples (straight from the recording: m_analysisSamples
// is left as it is). False when the file is no longer open or the block is
// shorter than the span.
bool FillSpanSamples(CWavPara& wave, CWorkMemory& memory);

// The lowest and highest bin of the display's frequency range,
// trunc(frequency / binHz) with binHz = rate * 0.5 / (N/2), between 0 and
// N/2. A range that reaches the Nyquist frequency ends at bin N/2, one past
// the last bin of a frame: the scale runs up to it, and whoever reads the
// spectrum reads only the bins it has. {0, -1} when there is nothing to show.
struct ShownBins {
    int low;
    int high;
};
ShownBins ShownBinRange(const CWavPara& wave, const CWorkMemory& memory);

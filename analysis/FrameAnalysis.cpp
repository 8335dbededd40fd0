/*
 * Analyses one frame: copies its N samples, Hamming-windows and transforms them, keeps the first
 * N/2 power bins as a row, then restores the frame and keeps its first N/2 bins likewise before
 * both rows are converted to decibels.
 */
#include "FrameAnalysis.h"

#include "FftPrimitives.h"
#include "PhaseRestoration.h"

#include <algorithm>

bool AnalyseFrameAt(CWorkMemory& memory, int position, double noiseParameter)
{
    const int n = memory.m_ssftSize;
    // The whole frame must fit: with N = 1024 and an execution size of 4096, positions 0 to 3072
    // pass.
    if (memory.IsEmpty() || position < 0 || position > memory.m_executionSize - n) {
        return false;
    }
    const int half = n / 2;
    const double* frame = memory.m_spanSamples.data() + position;
    double* re = memory.m_fftReal.data();
    double* im = memory.m_fftImag.data();
    std::copy_n(frame, n, re);
    // The frame is real, so the imaginary input is all zeros.
    std::fill_n(im, n, 0.0);
    ApplyWindow(re, n, kHammingWindow);
    Fft(re, im, n, 0);
    int count = 0;
    PowerAndPhase(re, im, memory.m_power.data(), memory.m_phase.data(), n, &count);
    std::copy_n(memory.m_power.begin(), half, memory.m_powerMap.begin());

    if (!RestoreFrame(frame, re, im, n, memory.m_subSize, memory.m_subLastBin, memory.m_subFirstBin,
                      memory.m_restored.data(), &count, noiseParameter)) {
        return false;
    }
    // The restored DC bin is cleared before the row is copied.
    memory.m_restored[0] = 0.0;
    std::copy_n(memory.m_restored.begin(), half, memory.m_restoredMap.begin());
    memory.NoteRowsWritten(1);
    ConvertToDecibels(memory.m_powerMap.data(), memory.m_powerDb.data(),
                      memory.m_restoredMap.data(), memory.m_restoredDb.data(), half);
    return true;
}

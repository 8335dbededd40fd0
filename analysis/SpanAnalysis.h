#pragma once

#include "CWorkMemory.h"

#include <functional>

// The time-frequency analysis of the whole span, frame by frame: row i of
// m_powerMap gets the Hamming-window power spectrum of frame i (samples
// i*interval .. +N) and row i of m_restoredMap its restored spectrum (N/2
// values each, DC bin 0; -1 across a silent frame).
//
// onFrame(i) is called once per frame, i strictly increasing, just before
// frame i is computed; isCancelled() is polled before every frame. When it
// returns true no new frame is started: the frames being computed are
// finished (at most one per thread) and the function returns. Both callbacks
// may be called from any of the threads, but never two at a time; they must
// not throw.
// threads: 0 = one per hardware core. Frames are independent, so the result
// does not depend on the thread count. Returns the number of frames computed
// (rows 0 .. result-1 are filled; the others keep their contents, except
// that values left from an earlier recording become 0, see
// CWorkMemory::ClearLeftovers); 0 for an empty memory.
int AnalyseSpan(CWorkMemory& memory, double noiseParameter,
                const std::function<void(int frame)>& onFrame,
                const std::function<bool()>& isCancelled, int threads = 0);

// The end-of-run conversion: both maps to decibels on one scale
// (ConvertToDecibels over all F * N/2 values into m_powerDbMap and
// m_restoredDbMap), then the restored dB map aligned frame by frame to the
// plain one (AlignRestoredLevels). m_powerTrack gets each frame's sum of
// plain levels, which ComputeTracks starts from. The conversion runs in
// place and the dB maps take over the plain and restored maps' storage
// (CWorkMemory::TakeConvertedMaps): afterwards m_powerMap and m_restoredMap
// read as zeros. A second call before the maps are written again changes
// nothing.
void FinishSpanAnalysis(CWorkMemory& memory, int threads = 0);

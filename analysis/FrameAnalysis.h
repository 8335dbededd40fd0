#pragma once

#include "CWorkMemory.h"

// The analysis of the one frame that starts at span position `position`
// (the first frame of a recording when it is loaded, the frame under the play
// cursor during playback): the Hamming-window power spectrum and the restored
// spectrum, in row 0 of m_powerMap (DC bin kept) and m_restoredMap (DC bin
// 0), then both in dB relative to their peaks in m_powerDb and m_restoredDb
// (N/2 values each; m_restoredDb is what the spectrum view shows). m_fftReal,
// m_fftImag, m_power, m_phase and m_restored are used as work arrays.
// Returns false, and changes nothing, when the memory is empty or the frame
// [position, position + N) does not lie inside the span.
bool AnalyseFrameAt(CWorkMemory& memory, int position, double noiseParameter);

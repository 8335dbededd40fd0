#pragma once

#include <vector>

#include "CWorkMemory.h"

// A pitch contour fine enough to compare intonation, from the engine's
// analysis of a recording.
//
// The engine's pitch track is quantised to whole bins (fs/N Hz: 10.8 Hz at
// 44.1 kHz, about 1.7 semitones at 110 Hz) and its octave correction works
// frame by frame. The refinement keeps the engine's voicing decision and
// moves each voiced frame's pitch to where its harmonics really lie:
//  1. For the harmonics h = 1, 2, … up to 4 kHz (at most 12), the local
//     maximum of the plain dB spectrum within one bin of h times the current
//     estimate is located to a fraction of a bin by a parabola through the
//     three dB values around it (the peak of a Hamming-windowed sinusoid is
//     close to a parabola in dB). Each located harmonic gives f0 = position
//     / h; the estimate is the amplitude-weighted mean of those within 30 dB
//     of the strongest, updated after each harmonic so that the search for
//     the next one starts close to it. Higher harmonics divide the error of
//     the location by h, so the result is far finer than a bin.
//  2. Octave jumps are folded away: a frame more than 8 semitones from the
//     median of the voiced frames around it (7 on each side) is moved by
//     whole octaves towards that median.
// Unvoiced frames stay 0.
std::vector<double> RefinePitch(const double* powerDbMap, int frames, int bins,
                                const double* coarsePitch, double binHz);

// The same for a finished analysis in `memory` (m_powerDbMap, m_pitchTrack)
// of a recording sampled at `sampleFreq`.
std::vector<double> RefinePitch(const CWorkMemory& memory, int sampleFreq);

// Folds octave jumps in place (step 2 above); exposed for its tests.
void FoldOctaveJumps(std::vector<double>& pitch);

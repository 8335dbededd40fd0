#pragma once

// A slow, line-by-line version of the analysis, kept only to check the fast
// one against: tables rebuilt on every transform, twiddle-outer butterflies,
// a cosine per window sample, phases by atan, the sub-band split through one
// 4-point transform per sample position, and sequential loops throughout.

#include "CWorkMemory.h"

namespace literal
{

// The tables and the power/phase step exactly as the transform's description
// writes them, so that the reference shares no code with the program's own.
void MakeSineTable(int n, double* table);
void MakeBitReverseTable(int n, int* table);
void PowerAndPhase(const double* re, const double* im, double* power, double* phase, int n,
                   int* half);
int Fft(double* x, double* y, int n, int inverse);
void HammingWindow(double* a, int n);
void RestoreFrame(const double* frame, double* re, double* im, int n, int subSize, int last,
                  int first, double* out, int* half, double noise);
void ConvertToDecibels(double* plain, double* plainDb, double* restored, double* restoredDb,
                       int count);
void AlignRestoredLevels(const double* plainDbMap, double* restoredDbMap, int frames, int bins);
// The worker loop over every frame of the span (rows of both maps).
void AnalyseSpan(CWorkMemory& memory, double noise);
// Word for word, with neither bound the program adds: the octave halving
// never ends when the search starts at bin 0 (a bin wider than 100 Hz:
// above 409.6 kHz at N = 4096) and the second-harmonic test reads past the
// row when twice the pitch bin reaches N/2. Use it at the usual rates only.
void ComputeTracks(CWorkMemory& memory, int sampleFreq);
// Span analysis, end-of-run conversion and tracks, one after another.
void WholePipeline(CWorkMemory& memory, double noise, int sampleFreq);

} // namespace literal

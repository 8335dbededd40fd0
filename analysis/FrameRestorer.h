#pragma once

#include "FftTables.h"

#include <vector>

// Work storage and tables for restoring frames of one size, one object per
// thread. Nothing is allocated after construction.
//
// Every transform input is written straight into bit-reversed order while it
// is being made (windowed, flattened), which spares the transforms their
// permutation pass; the numbers are the same.
class FrameRestorer
{
public:
    // n: a power of two of at least 4. Throws std::bad_alloc.
    explicit FrameRestorer(int n);

    // The two results of a frame as the whole-span run stores them (n/2
    // values each, DC bin 0): the Hamming-window power spectrum and the
    // restored spectrum (-1 on a silent frame). The windowed transform is
    // done once and serves both.
    void AnalyseFrame(const double* frame, double noise, double* power, double* restored);

    // RestoreFrame with the standard sub-band settings; re/im are n-entry
    // work arrays, out gets n values.
    void Restore(const double* frame, double noise, double* re, double* im, double* out);

private:
    // From the windowed spectrum in re/im: flatten, transform back, split into
    // sub-bands and add their powers to out[1 .. count-1]. re/im are used as
    // work arrays.
    void RestoreSpectrum(double* re, double* im, double noise, double* out, int count);

    const FftTables& m_tables;
    int m_n;
    std::vector<double> m_re, m_im, m_low, m_band, m_scale;
};

// True when the samples of the frame span less than 5 (a silent frame).
bool IsSilentFrame(const double* frame, int n);

// re = frame * Hamming window, im = 0, then the forward transform.
void WindowedTransform(const FftTables& tables, const double* frame, double* re, double* im);

// Flattens the spectrum in re/im (DC removed, every bin scaled to magnitude
// sqrt(P / (P + T)) with T = noise * strongest non-DC power of the lower half,
// phase kept) into yRe/yIm and transforms it back; yRe then holds the
// flattened signal. re/im are left as they were; scale (n entries) is a work
// array.
void FlattenAndInvert(const FftTables& tables, const double* re, const double* im, double noise,
                      double* yRe, double* yIm, double* scale);

// Fills the upper half of a power spectrum of n bins from its lower half
// (out[n - k] = out[k]), as a real signal's spectrum is symmetric.
void MirrorUpperHalf(double* out, int n);

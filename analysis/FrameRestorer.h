#pragma once

#include "FftTables.h"

#include <vector>

// Work storage and tables for restoring frames of one size, one object per
// thread. Nothing is allocated after construction.
//
// A frame is real, so its spectrum is Hermitian: the windowed frame is
// transformed as n/2 complex values (even samples real, odd imaginary) and
// the lower half of its spectrum unfolded from that; only that half is
// flattened, and the flattened signal comes back through a half-size inverse
// transform too. All transforms use the self-sorting scheme, which walks
// memory sequentially; the numbers equal those of Fft within rounding.
class FrameRestorer
{
public:
    // n: a power of two of at least 8. Throws std::bad_alloc.
    explicit FrameRestorer(int n);

    int Size() const { return m_n; }

    // The two results of a frame as the whole-span run stores them (n/2
    // values each, DC bin 0): the Hamming-window power spectrum and the
    // restored spectrum (-1 on a silent frame). The windowed transform is
    // done once and serves both.
    void AnalyseFrame(const double* frame, double noise, double* power, double* restored);

    // RestoreFrame with the standard sub-band settings: out gets n values,
    // the upper half mirroring the lower.
    void Restore(const double* frame, double noise, double* out);

private:
    const FftTables& m_tables;
    const FftTables& m_halfTables;
    int m_n;
    std::vector<double> m_specRe, m_specIm, m_y, m_low, m_band, m_workRe, m_workIm;
};

// True when the samples of the frame span less than 5 (a silent frame).
bool IsSilentFrame(const double* frame, int n);

// re = frame * Hamming window, im = 0, then the forward transform.
void WindowedTransform(const FftTables& tables, const double* frame, double* re, double* im);

// Flattens the spectrum of a real frame in re/im (bins 0 .. n/2 are read;
// DC removed, every bin scaled to magnitude sqrt(P / (P + T)) with T = noise
// * strongest non-DC power of the lower half, phase kept) and transforms it
// back into yRe, the flattened signal (n values). re/im are left as they
// were; yIm, workRe and workIm (n entries each) are work arrays.
void FlattenAndInvert(const FftTables& tables, const double* re, const double* im, double noise,
                      double* yRe, double* yIm, double* workRe, double* workIm);

// Fills the upper half of a power spectrum of n bins from its lower half
// (out[n - k] = out[k]), as a real signal's spectrum is symmetric.
void MirrorUpperHalf(double* out, int n);

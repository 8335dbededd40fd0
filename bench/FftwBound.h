#pragma once

#include "CWorkMemory.h"

#include <memory>

// A yardstick for the engine's speed: the same maps and tracks as the
// program's analysis of a span, computed as directly as this machine allows,
// with FFTW's planned transforms (real-input forward, real-output inverse,
// complex forward) in place of the program's own, the peaks gathered while
// the frames are computed, and one pass over the maps for the conversion and
// the alignment. The tracks are the program's own ComputeTracks on the
// bound's maps (the same code in both, a few per cent of the whole). Benchmarks
// only: the program never links FFTW.
class FftwBound
{
public:
    // Plans the transforms for frames of n samples (a power of two, at least 8).
    explicit FftwBound(int n);
    ~FftwBound();
    FftwBound(const FftwBound&) = delete;
    FftwBound& operator=(const FftwBound&) = delete;

    // The whole analysis of `frames` frames of `span` (512 samples apart)
    // into `out` (sized for them): the dB maps and the tracks, on 1 or 2
    // threads. The plain and restored spectra are computed into the dB maps
    // and converted there, so only those two maps are written.
    void Analyse(const double* span, int frames, double noise, int sampleFreq, CWorkMemory& out,
                 int threads);

    // The single-frame analysis of the frame at `frame`: its plain and
    // restored spectra in dB on their own scale (n/2 values each), as the
    // program's AnalyseFrameAt leaves them in m_powerDb and m_restoredDb.
    void FirstFrame(const double* frame, double noise, double* powerDb, double* restoredDb);

    // One frame's restored spectrum as RestoreFrame gives it (n values, the
    // upper half mirrored), on the calling thread's buffers of thread slot 0.
    void Restore(const double* frame, double noise, double* out);

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};

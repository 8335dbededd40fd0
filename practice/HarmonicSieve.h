#pragma once

#include <vector>

// A coarse pitch for each voiced frame by subharmonic summation: for pitch
// candidates an eighth of a semitone apart from `lowHz` to `highHz`, the
// amplitudes of the plain spectrum at the candidate's harmonics (up to
// 4 kHz, at most 12, the strongest bin within half a bin of each) are summed
// with weights 0.84^(h-1), and the best candidate wins. The weights favour
// the candidate whose lower harmonics carry the energy, so neither the
// second harmonic nor half the pitch wins, and a voice below the display
// track's 100 Hz floor is found as well as a high one.
//
// powerDbMap: `frames` rows of `bins` dB values (any reference); voiced: a
// value per frame, > 0 where the frame is voiced (the display track);
// binHz: the width of a bin. Returns Hz per frame, 0 where not voiced. The
// result is a starting point for RefinePitch, which locates it to a fraction
// of a bin.
struct SieveOptions {
    double lowHz = 60.0;
    double highHz = 500.0;
};
std::vector<double> SievePitch(const double* powerDbMap, int frames, int bins, const double* voiced,
                               double binHz, const SieveOptions& options = {});

// How strongly each frame's spectrum gathers on the harmonics of `pitch`
// (Hz per frame; 0 gives 0): the amplitude within one bin of the harmonics
// between 50 Hz and 2 kHz, as a share of all the amplitude there, divided by
// the share of the bins those harmonics cover. Noise, spread evenly, gives
// about 1; a voiced frame at its own pitch gives 2 or more.
std::vector<double> HarmonicShare(const double* powerDbMap, int frames, int bins,
                                  const std::vector<double>& pitch, double binHz);

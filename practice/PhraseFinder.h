#pragma once

#include <cstddef>
#include <vector>

#include "LevelEnvelope.h"

// Pauses and phrases of a recording, found from its short-time level.
//
// The pause threshold comes from the recording's own level distribution, so
// that quiet and loud recordings, clean or with a noise floor, are treated
// alike. With the frame levels in dB (10·log10 of each frame's mean square):
//   loud  = the 95th percentile of the levels (the body of the speech);
//   floor = the 10th percentile (the background), but never more than 60 dB
//           below `loud` (digital silence has no level of its own);
//   threshold = floor + max(6 dB, a quarter of loud − floor).
// Only ratios enter, so scaling the samples changes nothing. When loud and
// floor lie within 6 dB of each other the recording has no pauses to find
// (one steady sound, or silence).
//
// A pause is a run of at least `minPauseSeconds` whose frames all stay below
// the threshold; a run at the start or the end of the recording counts as a
// pause whatever its length. The phrases are the stretches between pauses;
// one shorter than `minPhraseSeconds` joins the neighbour across the shorter
// pause. Each phrase then keeps `keepSeconds` of its pause on each side.
struct PhraseOptions {
    double minPauseSeconds = 0.200;
    double minPhraseSeconds = 0.300;
    double keepSeconds = 0.050;
};

// A run of envelope frames, [first, end).
struct FrameRange {
    std::size_t first = 0;
    std::size_t end = 0;
};

// A run of samples, [start, end).
struct SampleRange {
    long long start = 0;
    long long end = 0;
    long long Length() const { return end - start; }
};

// The mean-square threshold below which a frame is quiet; 0 when the
// recording has no pauses to find (every frame then counts as sound, except
// frames of digital silence).
double PauseThreshold(const std::vector<double>& meanSquares);

// The pauses of the envelope, in order.
std::vector<FrameRange> FindPauses(const LevelEnvelope& envelope,
                                   const PhraseOptions& options = {});

// The phrases of a recording of `sampleCount` samples summarised by
// `envelope`, in order. Empty when the recording is silent.
std::vector<SampleRange> FindPhrases(const LevelEnvelope& envelope, long long sampleCount,
                                     const PhraseOptions& options = {});

// The phrases of samples held in memory (raw values, any scale).
std::vector<SampleRange> FindPhrases(const double* samples, std::size_t count, int sampleRate,
                                     const PhraseOptions& options = {});

// The first frame of the quietest run of `length` frames (lowest summed mean
// square) inside [within.first, within.end) of the envelope. A range shorter
// than `length` (or reaching past the envelope) is clamped to what exists; an
// empty one gives within.first.
std::size_t QuietestRun(const LevelEnvelope& envelope, FrameRange within, std::size_t length);

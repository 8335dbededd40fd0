#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "SpectralFeatures.h"

// How much of a model recording's sentence an attempt says, found before
// anything is scored: the part of the model the attempt matches, and how
// sure that match is.
//
// Method (chosen by measurement; a speech recogniser took about 25 s a
// sentence on this machine, too slow for the window):
//  1. Features that survive a change of voice: the level and the broad
//     spectral shape, c0 .. c4 of the 13 MFCC of SpectralFeatures, scaled
//     per recording to mean 0 and deviation 1 (each speaker normalised on
//     their own), with their deltas (the difference over +-2 frames), and
//     whether the frame is voiced (weight 3) with its delta. The finer
//     cepstra (c5 and up) carry the voice more than the words: with c1 ..
//     c12 the right sentence in another voice matched hardly better than
//     another sentence (27 of 36 pairs ordered right).
//  2. The whole attempt is aligned with a stretch of the model, [first,
//     last], whose ends are free (subsequence time warping): each attempt
//     frame takes the model frame it matches, the model advancing 0, 1 or 2
//     frames per attempt frame; the moves 0 and 2 cost 0.3 each. The match
//     cost is the mean Euclidean distance per attempt frame.
//  3. The same alignment against the model played backwards (the same
//     voice, the same sounds, the wrong order) gives the cost of a chance
//     match. Their ratio q = match / chance does not depend on how far the
//     two voices lie apart, and is 0 for the same recording.
// Calibration, on 30 model/attempt pairs of different synthetic voices
// (espeak-ng en-us+f2, en-gb+m1, en+klatt; festival kal_diphone and
// cmu_us_slt_arctic_hts; flite awb and rms; kal_diphone shifted down to about
// 90 Hz): q of the right sentence 0.41 .. 0.86 (median 0.72), of another
// sentence 0.81 .. 0.92 (median 0.89); in every pair of the same two voices
// the right sentence had the lower q (30 of 30). On 24 pairs of voices kept
// out of the calibration (flite kal and slt, espeak-ng en-us+m3 and en-us+f4,
// a very low espeak-ng voice near 78 Hz, slt 3 semitones up, rms 4 semitones
// down): the right sentence had the lower q in 24 of 24, medians 0.80 and
// 0.90. An attempt whose q exceeds 0.90 is another sentence (of the right
// sentences in held-out voices, 1 in 24 crossed it, a voice near 78 Hz); the
// overall score of the comparison falls with q (ShadowComparison.h), which
// keeps the order where the threshold does not decide.
// The model stretch the attempt covers, [first, last], gives the coverage
// (the share of the model's speech frames) and what is missing.
struct CoverageResult {
    // Model feature frames [first, last] the attempt matches.
    std::size_t first = 0;
    std::size_t last = 0;
    std::size_t modelFrames = 0;
    double matchCost = 0.0;
    double chanceCost = 0.0;
    // matchCost / chanceCost.
    double ratio = 1.0;
    // The attempt frame each model frame of [first, last] is matched with
    // (the mean where several), in attempt feature frames; -1 outside.
    std::vector<double> attemptFrameOfModel;

    // 0 .. 100: the share of the model's frames in [first, last].
    double CoveragePercent() const;
    bool IsAnotherSentence() const;
};

// The ratio above which an attempt is another sentence.
constexpr double kAnotherSentenceRatio = 0.90;

// The features of step 1 from SpectralFeatures' sequence (13 coefficients,
// not yet normalised) and, for each of its frames, whether the voice is
// voiced there (empty: not used).
FeatureSequence CoverageFeatures(const FeatureSequence& cepstra,
                                 const std::vector<bool>& voiced = {});

// Steps 2 and 3. Either sequence empty: ratio 1, nothing covered.
CoverageResult MatchCoverage(const FeatureSequence& model, const FeatureSequence& attempt);

// A script's words with the time each takes of the spoken sentence: the
// words (punctuation stripped at the ends) and their estimated spans as
// shares 0 .. 1 of the speech, each in proportion to its syllables (vowel
// groups, at least one) plus a constant for the consonants around them.
struct ScriptWord {
    std::string text;
    double start = 0.0;
    double end = 0.0;
};
std::vector<ScriptWord> SpreadScript(const std::string& script);

#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "CWorkMemory.h"
#include "SpectralFeatures.h"

// How a learner's recording of a phrase (the attempt) compares with the
// lesson's recording of it (the model): intonation, rhythm and speed.
//
// Method. Each recording is analysed the same way:
//  1. Its speech is found from the short-time level (FindPhrases: from the
//     start of the first phrase to the end of the last, each keeping 50 ms of
//     its pause); what lies outside (the silence before the learner starts,
//     the rest of the recording time) takes no part. A recording whose
//     loudest 10 ms stay below -50 dBFS has no speech.
//  2. The speech is analysed by the program's own engine at the lesson's
//     frame settings (N = 4096 samples from 22,050 Hz up, else 2048; hop 512:
//     AnalyseSpan, FinishSpanAnalysis, ComputeTracks). In each frame within
//     30 dB of the loudest, a harmonic sieve over 60 .. 500 Hz finds a pitch
//     (SievePitch: the display track's search starts at 100 Hz, is
//     bin-quantised and misses much of a low voice); the frame counts as
//     voiced when its spectrum gathers on that pitch's harmonics at least
//     twice as much as an even spread would (HarmonicShare >= 2). The pitch
//     of each voiced frame is then refined
//     (RefinePitch: parabolic location of up to 12 harmonics, octave jumps
//     folded). The contour is then cleaned: the first and last frame of each
//     voiced run go (their window straddles a consonant), so do runs of
//     fewer than 4 frames left after that, frames more than 10 semitones from
//     the median are folded by octaves towards it (or dropped when that does
//     not bring them within 10), and each frame takes the median of the
//     voiced frames within two frames. Frame i stands for the time of its
//     centre, (i * 512 + N / 2) / rate after the start of the speech.
//  3. Its short-time spectral features (SpectralFeatures: 13 MFCC every
//     10 ms) are scaled per recording (NormaliseFeatures), so a different
//     voice, microphone or level compares.
// Then the model's and the attempt's features are aligned by dynamic time
// warping (WarpPath), which gives for each model feature frame the mean
// attempt time it matches: u(t), t and u in seconds from each speech start.
//
// Raw measures and their mapping to scores 0 .. 100:
//  - speed ratio = attempt speech length / model speech length.
//  - rhythm: u(t) is fitted by a straight line a + b t (least squares; the
//    slope is the overall speed, the intercept a late or early start). The
//    deviation d(t) = (u(t) - a - b t) / b is the timing error in model
//    seconds; its root mean square e over the model frames maps linearly,
//    rhythm = 100 * (1 - e / 0.15 s), clamped to 0 .. 100 (a syllable lasts
//    about 0.2 s: an error of most of a syllable everywhere scores 0).
//  - intonation: each voiced model frame is paired with the attempt frame at
//     u(t), when that is voiced too. Both pitches are taken in semitones
//     relative to their own speaker's median pitch (over each recording's
//     voiced frames). The Pearson correlation r of the pairs maps to
//     intonation = 100 * r, 0 for r <= 0. Fewer than 10 pairs, or a contour
//     without any change, give no intonation score.
//  - overall = the mean of intonation and rhythm, when both exist.
//  - pitch offset = the median, over the pairs, of the attempt's pitch minus
//    the model's, in semitones (over the pairs, so that frames only one of
//    the two has voiced do not pull it).
// An attempt compared with itself scores 100, 100 and speed 1.
struct ShadowScores {
    std::optional<double> intonation;
    std::optional<double> rhythm;
    std::optional<double> overall;
    std::optional<double> speedRatio;
    std::optional<double> pitchOffsetSemitones;
    // Why there are no scores (UTF-8, one line); empty when there are.
    std::string message;
    // For each engine frame i of the model (VoiceAnalysis::pitchHz), the
    // attempt's refined pitch in Hz at the time matched to the frame's centre;
    // 0 where either is unvoiced.
    std::vector<double> ownPitchOnModel;

    bool HasScores() const { return overall.has_value(); }
    // One line for the log and the status bar (UTF-8).
    std::string Summary() const;
};

// A recording analysed for the comparison (steps 1 to 3 above).
struct VoiceAnalysis {
    int sampleRate = 0;
    int frameSize = 0; // N of the engine frames
    int hop = 0;       // samples between engine frames
    // The speech, in samples of the recording: [speechStart, speechEnd).
    long long speechStart = 0;
    long long speechEnd = 0;
    // Refined pitch of each engine frame of the speech, Hz, 0 unvoiced.
    std::vector<double> pitchHz;
    FeatureSequence features;

    bool HasSpeech() const { return speechEnd > speechStart; }
    double SpeechSeconds() const;
    // Seconds from the speech start to the centre of engine frame i.
    double FrameCentre(std::size_t i) const;
};

class ShadowComparison
{
public:
    // threads: for the engine analysis (0: one per core).
    explicit ShadowComparison(int threads = 1) : m_threads(threads) {}

    // Analyses a recording: raw 16-bit samples at `sampleRate`.
    VoiceAnalysis Analyse(const int16_t* samples, std::size_t count, int sampleRate);

    // Compares an analysed attempt with an analysed model.
    static ShadowScores Compare(const VoiceAnalysis& model, const VoiceAnalysis& attempt);

    // Both steps for recordings in memory.
    ShadowScores Compare(const std::vector<int16_t>& model, const std::vector<int16_t>& attempt,
                         int sampleRate);

private:
    int m_threads;
    // The engine's arrays, kept between analyses.
    CWorkMemory m_memory;
};

#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// The pitch contour of a voice, from its samples: the one tracker behind both
// lines of a shadowing comparison (the model's and the learner's), so that
// the same audio always gives the same line.
//
// Method: short-time autocorrelation with a path through the candidates.
//  1. Frame i is centred on sample round(i * hop * rate). Its window lasts
//     three periods of the lowest pitch (50 ms at 60 Hz), has its mean
//     removed and is Hann-weighted; its autocorrelation (by FFT) is divided
//     by r(0) and by the Hann window's own normalised autocorrelation, so
//     that a periodic signal gives r close to 1 at its period whatever the
//     lag.
//  2. Candidates: the local maxima of r for lags between 1/highHz and
//     1/reachBelowHz, located to a fraction of a sample by a parabola; the
//     best `candidates` by r. Below lowHz a candidate counts only when its r
//     reaches clearBelowLow (a voice that dips under 60 Hz keeps its octave
//     instead of being read at a harmonic; a creak's loose period does not
//     count). A voiced candidate's strength is r + 0.01 log2(f / lowHz) (a
//     slight preference for the higher of two octaves, as r at twice the
//     period is as high as at the period). The frame also has an unvoiced
//     candidate of strength 0.45 + max(0, 2 - (peak / loudest peak) / 0.03 *
//     1.45): a quiet frame is unvoiced, a loud one unless its r exceeds 0.45.
//  3. The contour is the path through one candidate per frame that maximises
//     the summed strengths minus the transition costs: 0.35 per octave between
//     two voiced frames plus 1.0 per octave beyond a fifth (a voice glides; a
//     leap between neighbouring frames is an octave error), 0.14 for a change
//     between voiced and unvoiced (all per 10 ms of hop). A path remembers its
//     last voiced pitch through an unvoiced stretch and pays the octave cost
//     on the far side (in full for gaps up to bridgeSeconds, nothing past
//     twice that), so a consonant is no cheap way to another octave. Octave
//     errors of a few frames cost two jumps and lose against the continuous
//     path, so a low voice keeps its octave without any reference to the
//     recording's median.
// The window spans three periods of 60 Hz, not 75 or 70: a low male voice
// (70 .. 90 Hz) falls to 55 .. 65 Hz at the end of a statement, and a window
// of three periods of 70 Hz read those falls at a harmonic or not at all.
// Measured against praat's To Pitch (ac) on frames both call voiced (75 ..
// 500 Hz; 60 .. 500 Hz for voices that go below 75 Hz), 374 recordings of 13
// synthetic voices (espeak-ng, festival, flite) and copies 6 semitones down
// to 4 up: over 50 cents apart on 0.3 % of the frames of female voices, 0.9 %
// of male voices and 1.4 % of voices with a median under 85 Hz (with a 70 Hz
// window: 0.2 %, 0.6 % and 2.4 %, the worst low recording 19 %, now 7.5 %).
struct PitchOptions {
    double lowHz = 60.0;
    // Candidates go this far below lowHz (the window still spans three
    // periods of lowHz): a voice that dips under it keeps its octave.
    double reachBelowHz = 50.0;
    double clearBelowLow = 0.8;
    double highHz = 500.0;
    double hopSeconds = 0.010;
    int candidates = 8;
    double voicingThreshold = 0.45;
    double silenceThreshold = 0.03;
    double octaveCost = 0.01;
    double octaveJumpCost = 0.35;
    double voicedUnvoicedCost = 0.14;
    double bridgeSeconds = 0.25;
    double leapCost = 1.0;
};

struct PitchTrack {
    double hopSeconds = 0.0;
    // Hz of frame i (centred at i * hopSeconds), 0 where unvoiced.
    std::vector<double> hz;
    // The normalised autocorrelation at the chosen period, 0 where unvoiced.
    std::vector<double> clarity;

    std::size_t Frames() const { return hz.size(); }
    double FrameTime(std::size_t i) const { return static_cast<double>(i) * hopSeconds; }
    std::size_t VoicedFrames() const;
};

// The contour of `count` samples at `sampleRate` (full-scale floats, any
// scale works as only ratios enter). Empty for no samples or a rate of 0.
PitchTrack TrackPitch(const float* samples, std::size_t count, int sampleRate,
                      const PitchOptions& options = {});
PitchTrack TrackPitch(const int16_t* samples, std::size_t count, int sampleRate,
                      const PitchOptions& options = {});

#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "SpectralFeatures.h"

// How a learner's recording of a phrase (the attempt) compares with the
// lesson's recording of it (the model): first what was said, then
// intonation, rhythm and speed.
//
// Method. Each recording is analysed the same way (Analyse):
//  1. Its pitch contour comes from TrackPitch (PitchTracker.h: 70 .. 500 Hz,
//     one frame every 10 ms on the recording's own time axis), the same
//     tracker for the model and the attempt.
//  2. The recording has a voice when its loudest 10 ms reach -50 dBFS, it
//     has at least 0.2 s of voiced frames in runs of 50 ms or more, and its
//     pitch moves: the 10th and 90th percentiles of those frames lie at least
//     1 semitone apart (a hum, a whistle or a tone keeps one pitch).
//  3. Its speech runs from 0.15 s before the first such voiced run to 0.15 s
//     after the last (the consonants around them); silence and steady noise
//     before or after take no part, whatever the level.
//  4. The speech's short-time features (SpectralFeatures, every 10 ms) give
//     the features of SpeechCoverage.h, normalised per speaker.
// Then Compare:
//  - What was said, with a script (the lesson's text): the attempt's speech
//    is checked against the script's words with the acoustic model
//    (ScriptMatcher.h, in speech/), whatever the voices. Verdict: other when
//    it does not say (a stretch of) the script; else partial when the words
//    said cover less than 75 % of the script's phones, else sentence.
//    Missing: the script's words it does not say. The overall score takes no
//    match factor then (the check has decided). Without the acoustic model
//    installed, the comparison below decides as without a script.
//  - What was said, without a script (SpeechCoverage.h): the stretch of the
//    model's speech the attempt matches, its coverage (0 .. 100 % of the
//    model's speech frames) and the match ratio q. Verdict: no_voice (step
//    2 failed for the attempt), other (q > 0.90, or the attempt would have to say the
//    covered stretch more than 1.7 times slower or 0.55 times faster than
//    the model: a chance match of a shared word), partial (coverage below
//    75 %) or sentence.
//    Missing: the uncovered parts as times of the model recording (with a
//    script but no acoustic model: the words whose estimated middle lies
//    outside the covered stretch, SpreadScript).
//  - Another sentence and no voice get no figures at all; the rest compare
//    the attempt with the covered stretch of the model only.
//  - speed ratio = attempt speech length / covered model speech length (both
//    timed from the voiced runs, so that a recording cut right after the
//    speech times it as one that goes on).
//  - rhythm: the alignment gives u(t), the attempt time of each covered model
//    frame; it is fitted by a straight line a + b t (least squares: b the
//    overall speed, a a late start). The deviation d(t) = (u(t) - a - b t) /
//    b is the timing error in model seconds; its root mean square e maps to
//    rhythm = 100 * (1 - e / 0.15 s), clamped to 0 .. 100.
//  - intonation: each voiced model frame of the covered stretch is paired
//    with the attempt frame at u(t) when that is voiced. Both are taken in
//    semitones from their own speaker's median. The correlation r of the
//    pairs' ranks (fewer than 10 pairs or a flat contour: no intonation) and,
//    when the attempt reaches the model's end, how the ends agree: the gap g
//    = attempt - model of each pair stays at its median where the lines
//    share a shape, and leaves it where one ends high and the other low. Its
//    divergence over the last 0.1 s of pairs, |median g there - median g|,
//    gives fin = 1 up to 0.5 semitones, falling to 0 at 2.5. Its weight w is
//    the share of that window filled with pairs (half counts as full), so a
//    short or missing final stretch leaves the correlation to speak instead
//    of a level read off a few frames. intonation = 45 r + 55 (w fin + (1 -
//    w) r) (r < 0 counts 0). A question's final rise against a statement's
//    final fall scores below 50; a whole attempt shifted in pitch keeps both
//    and scores above 90.
//  - pitch offset = the median over the pairs of the attempt's pitch minus
//    the model's, in semitones.
//  - overall = mean(intonation, rhythm) * coverage / 100 * match, where
//    match = (0.90 - q) / 0.15 clamped to 0 .. 1: a partial attempt loses
//    what it misses, a doubtful match loses with its doubt.
// An attempt compared with itself scores 100, 100 and speed 1.
//
// Measured on 24 pairs of synthetic voices the thresholds were not set on
// (see SpeechCoverage.h): the right sentence's overall above another
// sentence's in 19 of 24; verdicts for the right sentence 17 sentence,
// 4 partial, 3 other (all with the voice near 78 Hz); for another sentence
// 18 other, 2 partial, 4 sentence (with a low overall). The first 60 % of a
// sentence in another voice: 14 of 21 partial, 5 other, 2 sentence. Noise,
// pink noise and hums of 50 .. 120 Hz: 12 of 12 no voice. 1.5 s of silence
// before an attempt: speed within 3 % in 21 of 21; 1 s of lead and white
// noise 20 dB below the speech: 18 of 21 (worst 5 %). The same voice 3
// semitones up: intonation 98; 5 down: 90; a question for the statement of
// the same words: 40.
// Measured again on a larger set made apart from the tests (6 sentences;
// models in festival's slt HMM and kal diphone voices; attempts in festival
// kal, flite awb/rms/kal/slt, four espeak-ng variants, copies 5 and 4
// semitones down, 3 up, tempo 0.8 and 1.2, white noise 20 dB down): the
// right sentence's overall above another sentence's in 162 of 174 pairs;
// the right sentence called sentence 146, partial 17, other 11; another
// sentence called other 99, partial 42, sentence 33; the first 60 % of a
// sentence: 72 of 78 partial, 4 other, 2 sentence.
// Intonation, measured on a set made apart from the tests (4 sentences in 13
// voices: espeak-ng en+m7, en-gb-x-rp+m2, en+f1, en+f5, en-us+klatt3 and two
// very low ones (en+m3 -p 0 and en+m6 -p 10, near 70 Hz and falling to 45 ..
// 55 Hz); festival kal and slt; flite awb, rms, slt and kal): the same audio
// 100 in 52 of 52. Each recording against its copy shifted -6, -4, -2, +2 or
// +4 semitones (233 pairs whose median stays above 65 Hz): median 99.3, 223
// above 90; of the 10 below, 5 are the two very low voices shifted up (42 ..
// 51: the original's end falls under 50 Hz, where the tracker stops and the
// copy's does not, so the lines end at different words), 4 flite rms and awb
// 6 semitones down (77 .. 86, where sox's shift itself wavers) and one
// en-gb-x-rp+m2 4 up (89.8). Before (a movement of the last 0.1 s against
// the 0.3 s before, a 70 Hz window): median 97.3, 24 below 90, lowest 29.
// Tempo 0.8 and 1.2 and white noise 20 dB down: lowest 87, median 99.4 ..
// 99.9. A question against the statement of the same words, both
// directions, in espeak-ng voices where praat's end movements differ by 3
// semitones or more (28 pairs): highest 50.3, median 39.5 (before: 57, 2 of
// 28 at 50 or more). Statements whose last 0.35 s was bent up 7 semitones
// against themselves (102 pairs, all families): 6 at 50 or more, all in the
// two very low voices.
enum class ShadowVerdict { Sentence, Partial, Other, NoVoice };

// "sentence", "partial", "other", "no_voice".
const char* VerdictName(ShadowVerdict verdict);

struct ShadowScores {
    ShadowVerdict verdict = ShadowVerdict::NoVoice;
    // 0 .. 100 % of the model's speech; none without a voice.
    std::optional<double> coverage;
    // The missing words (with a script) or parts ("1.20-2.05 s" of the model).
    std::vector<std::string> missing;
    double matchRatio = 1.0;
    std::optional<double> intonation;
    std::optional<double> rhythm;
    std::optional<double> overall;
    std::optional<double> speedRatio;
    std::optional<double> pitchOffsetSemitones;
    // Why there are no scores, or what is missing (UTF-8, one line); empty
    // when there is nothing to say.
    std::string message;
    // For each pitch frame of the model (VoiceAnalysis::pitchHz), the
    // attempt's pitch in Hz at the time matched to it; 0 where either is
    // unvoiced.
    std::vector<double> ownPitchOnModel;

    bool HasScores() const { return overall.has_value(); }
    // One line for the log and the status bar (UTF-8).
    std::string Summary() const;
    // One line on what to practise next (UTF-8), from the weakest figure.
    std::string Advice() const;
};

// What each figure of the summary means (UTF-8, several lines), for a tooltip.
const char* FigureMeanings();

// A recording analysed for the comparison (steps 1 to 4 above).
struct VoiceAnalysis {
    int sampleRate = 0;
    double pitchHopSeconds = 0.0;
    // Pitch of each frame of the whole recording (frame i at i *
    // pitchHopSeconds), Hz, 0 unvoiced.
    std::vector<double> pitchHz;
    bool hasVoice = false;
    // The speech, in samples of the recording: [speechStart, speechEnd); it
    // may reach up to 0.15 s past either end (silence there).
    long long speechStart = 0;
    long long speechEnd = 0;
    // Seconds of the first and last frame of the voiced runs.
    double voicedFrom = 0.0;
    double voicedTo = 0.0;
    // The features of SpeechCoverage.h over the speech.
    FeatureSequence features;
    // The samples of the speech that lie inside the recording (for the
    // check against a script).
    std::vector<int16_t> speechSamples;

    bool HasSpeech() const { return hasVoice && speechEnd > speechStart; }
    double SpeechSeconds() const;
    // The speech's length as timed: from 0.15 s before the first voiced run
    // to 0.15 s after the last, wherever the recording starts or ends.
    double TimedSeconds() const;
    double SpeechStartSeconds() const;
    // Seconds from the recording's start to the centre of pitch frame i.
    double FrameTime(std::size_t i) const { return static_cast<double>(i) * pitchHopSeconds; }
};

// A contour of the model's pitch frames (`pitch`, one value per frame of
// model.pitchHz, 0 unvoiced) on another grid of frames: `frames` frames `hop`
// samples apart whose frame j is centred on sample j * hop + frameSize / 2 of
// a recording in which the model starts at sample `modelStart`. Each frame
// takes the value of the model frame nearest its centre; 0 outside the model.
std::vector<double> ContourOnFrames(const VoiceAnalysis& model, const std::vector<double>& pitch,
                                    long long modelStart, int frames, int hop, int frameSize);

class ShadowComparison
{
public:
    // threads: kept for the callers; the analysis runs on the calling thread.
    explicit ShadowComparison(int threads = 1) { (void)threads; }

    // Analyses a recording: raw 16-bit samples at `sampleRate`.
    VoiceAnalysis Analyse(const int16_t* samples, std::size_t count, int sampleRate);

    // Compares an analysed attempt with an analysed model; `script`, when not
    // empty, is the model's text (its words name what is missing).
    static ShadowScores Compare(const VoiceAnalysis& model, const VoiceAnalysis& attempt,
                                const std::string& script = {});

    // Both steps for recordings in memory.
    ShadowScores Compare(const std::vector<int16_t>& model, const std::vector<int16_t>& attempt,
                         int sampleRate);
};

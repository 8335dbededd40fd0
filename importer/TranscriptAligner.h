#pragma once

#include <functional>
#include <string>
#include <vector>

#include "LessonSplitter.h"
#include "LevelEnvelope.h"
#include "SpectralFeatures.h"
#include "SpeechSynthesizer.h"
#include "TimeWarp.h"

// Finds where each sentence of a transcript is spoken in a recording. The
// transcript is spoken by the synthesizer, sentence by sentence with a short
// silence between; the short-time spectral features of that model speech and
// of the recording are matched by dynamic time warping; each sentence end of
// the model is carried over to the recording and moved to the nearest pause
// there within `searchSeconds`.
//
// Each sentence is also judged by what the alignment makes of the silence
// between it and its neighbours. Where the transcript is what is said, the
// model's silence lands in a pause of the recording, however short; where it
// is not, it lands in the middle of speech as often as not. A boundary is
// quiet when the quietest 30 ms within `boundaryReachSeconds` of where the
// model's silence was carried lies no more than `maxBoundaryRiseDb` (or,
// in a recording of little dynamic range, `maxBoundaryRiseShare` of the
// range between its quiet and its loud frames) above the quiet frames; the
// recording's two ends are quiet. A sentence is found unless both of its
// boundaries are loud (one loud boundary is a speaker running on into the
// next sentence) or the stretch of recording matched with its speech lasts
// less than `minStretch` or more than `maxStretch` times the model's, or
// differs by more than a factor of `maxPaceChange` from the median of all
// sentences (a speaker keeps a pace; a sentence of another text squeezed or
// stretched onto another's speech does not).

struct AlignOptions {
    SpeechOptions speech;
    double searchSeconds = 0.300;
    // The silence spoken between two sentences of the model.
    double gapSeconds = 0.250;
    FeatureOptions features;
    WarpOptions warp;
    double minStretch = 0.35;
    double maxStretch = 3.0;
    double maxPaceChange = 1.6;
    double boundaryReachSeconds = 0.100;
    double maxBoundaryRiseDb = 12.0;
    double maxBoundaryRiseShare = 0.4;
    // Where the model speech's features are kept while the import runs
    // (the system's temporary folder when empty).
    std::string scratchFolder;
};

struct SentencePlacement {
    // The recording's sample where the sentence ends (the next begins): in a
    // pause when placed; the recording's end for the last sentence.
    long long end = 0;
    // False when no pause (nor a quiet boundary, see below) lay near where
    // the alignment put the end.
    bool placed = true;
    // False when the sentence could not be found in the recording (see above).
    bool found = true;
    // The judgment's figures: the recording's stretch over the model's, and
    // the level of the quietest 30 ms near the end, in dB above the quiet
    // frames (0 for the last sentence).
    double stretch = 1.0;
    double endRiseDb = 0.0;
    // False when the end lies in the middle of speech (see above).
    bool endQuiet = true;
    // The sentence's words: byte offsets in its text, samples in the recording.
    std::vector<WordMark> words;
};

// Reports the fraction done (0 .. 1); returns false to stop.
using AlignProgress = std::function<bool(double)>;

// Places `sentences` in the recording summarised by `features` (computed
// with `options.features`; normalised here) and `envelope`, of `totalSamples` samples at the
// envelope's rate. False, with `error` set, when the synthesizer fails;
// false with `error` empty when `progress` stopped it (also polled while the
// model speech is made, so a stop takes effect within a fraction of a second).
bool AlignTranscript(const std::vector<std::string>& sentences, FeatureFile& features,
                     const LevelEnvelope& envelope, long long totalSamples,
                     const AlignOptions& options, const AlignProgress& progress,
                     std::vector<SentencePlacement>& placements, std::string& error);

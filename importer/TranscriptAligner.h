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
// Each sentence is also judged: it is found when the stretch of the
// recording matched with its model speech lasts between `minStretch` and
// `maxStretch` times the model's and the matched frames are on average no
// further apart than `maxDistance` (features normalised to unit variance).
// A sentence of another text, or one the recording does not hold, is matched
// with a squeezed or stretched stretch of unlike sound and is not found.

struct AlignOptions {
    SpeechOptions speech;
    double searchSeconds = 0.300;
    // The silence spoken between two sentences of the model.
    double gapSeconds = 0.250;
    FeatureOptions features;
    WarpOptions warp;
    double minStretch = 0.35;
    double maxStretch = 3.0;
    double maxDistance = 4.2;
};

struct SentencePlacement {
    // The recording's sample where the sentence ends (the next begins): in a
    // pause when placed; the recording's end for the last sentence.
    long long end = 0;
    // False when no pause lay near where the alignment put the end.
    bool placed = true;
    // False when the sentence could not be found in the recording (see above).
    bool found = true;
    // How the judgment came out: the recording's stretch over the model's,
    // and the mean distance of the matched frames.
    double stretch = 1.0;
    double distance = 0.0;
    // The sentence's words: byte offsets in its text, samples in the recording.
    std::vector<WordMark> words;
};

// Reports the fraction done (0 .. 1); returns false to stop.
using AlignProgress = std::function<bool(double)>;

// Places `sentences` in the recording summarised by `features` (computed
// with `options.features`) and `envelope`, of `totalSamples` samples at the
// envelope's rate. False, with `error` set, when the synthesizer fails;
// false with `error` empty when `progress` stopped it (also polled while the
// model speech is made, so a stop takes effect within a fraction of a second).
bool AlignTranscript(const std::vector<std::string>& sentences, FeatureSequence features,
                     const LevelEnvelope& envelope, long long totalSamples,
                     const AlignOptions& options, const AlignProgress& progress,
                     std::vector<SentencePlacement>& placements, std::string& error);

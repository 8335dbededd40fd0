#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "LevelEnvelope.h"
#include "PhraseFinder.h"

// Cuts a recording into lessons: each at most `maxSeconds` long (so a whole
// lesson fits the analysis block) and, where the pauses allow, at least
// `minSeconds`. Cuts fall only in pauses, found from the recording's short-
// time level by the same rule as its phrases; a stretch with no pause for
// `maxSeconds` is cut at its quietest `quietSeconds`. All positions are
// sample indexes of the recording the envelope summarises.

// Where a word of a passage's script begins: its byte offset in the script
// and the sample where it is heard.
struct WordMark {
    std::size_t offset = 0;
    long long sample = 0;
};

// A stretch of the recording with its text: a sentence of the transcript, or
// (without one) the sound between two pauses. Passages tile the recording:
// each starts where the one before ends.
struct Passage {
    long long start = 0;
    long long end = 0;
    std::string script;
    std::string translation;
    std::vector<WordMark> words; // in order; empty without a transcript
};

struct PlannedLesson {
    long long start = 0;
    long long end = 0;
    std::string script;
    std::string translation;
};

struct SplitOptions {
    double maxSeconds = 9.9;
    double minSeconds = 1.5;
    // The pause kept before and after the sound of a lesson.
    double marginSeconds = 0.25;
    double quietSeconds = 0.020;
    PhraseOptions pauses;
};

// True when the recording summarised by `envelope` holds speech: at least
// `minSpeechSeconds` of frames that rise `minRiseDb` above its quiet frames
// (the 10th percentile) and reach `minLevelDbfs`. Silence, a steady hum and
// steady noise of any level never rise so; speech in noise of 17 dB SNR does.
struct SpeechRule {
    double minRiseDb = 15.0;
    double minLevelDbfs = -60.0;
    double minSpeechSeconds = 0.3;
};
bool HoldsSpeech(const LevelEnvelope& envelope, const SpeechRule& rule = {});

// The passages of a recording without a transcript: cut in the middle of
// every pause, with empty texts.
std::vector<Passage> PassagesBetweenPauses(const LevelEnvelope& envelope, long long totalSamples,
                                           const SplitOptions& options = {});

// The lessons made of `passages`, in order:
// 1. each passage loses its pause beyond `marginSeconds` at both ends; a
//    passage without sound is dropped unless it has a script;
// 2. a passage longer than `maxSeconds` is cut, again and again, so that
//    the first piece lasts `minSeconds` to `maxSeconds` (the rest at least
//    `minSeconds` when it can): with word marks, before a word that begins a
//    clause (after a comma, semicolon, colon or dash; else a conjunction),
//    at the quietest moment just before it, and the script is cut at that
//    same word, so every piece has both speech and words; else at the
//    longest pause, else at the quietest `quietSeconds`, the script cut at
//    the word heard nearest. Every piece keeps the whole translation;
// 3. a lesson shorter than `minSeconds` takes in the pieces that follow,
//    and a short last lesson joins the one before, as long as the lesson
//    fits `maxSeconds`; texts are joined with a space.
// Lesson bounds fall on the envelope's frame boundaries (or the recording's
// end), so the frames' peaks are exactly the lessons' peaks.
std::vector<PlannedLesson> PlanLessons(const std::vector<Passage>& passages,
                                       const LevelEnvelope& envelope, long long totalSamples,
                                       const SplitOptions& options = {});

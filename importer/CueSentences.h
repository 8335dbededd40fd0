#pragma once

#include <functional>
#include <string>
#include <vector>

#include "MediaDecoder.h"

// Subtitle cues into sentences. A cue may hold half a sentence, or the end of
// one and the start of the next; the cues' text is joined and cut into
// sentences, and each sentence gets a first placement in the recording from
// the times of the cues it spans (the aligner then moves its edges onto the
// speech). A second language's cues become the sentences' translations,
// paired by time overlap.

// Cuts text into sentences, each with its white space made single and
// trimmed; pieces without words may be left out.
using SentenceSplitter = std::function<std::vector<std::string>(const std::string&)>;

struct CueSentence {
    std::string text;
    // The first placement, in seconds: within a cue, time is shared out by
    // characters, so a sentence ending two thirds into a cue's text ends two
    // thirds into its time.
    double start = 0.0;
    double end = 0.0;
    // The cues (indexes into the list given) the sentence lies in.
    int firstCue = 0;
    int lastCue = 0;
    std::string translation; // empty when none was paired
};

// The cues as one script: ordered by start time; a cue repeating the text of
// a cue it overlaps (or touches) dropped, as caption files that repeat a line
// to extend it have them; a cue that begins with the whole text (two words or
// more) of the cue it touches keeps only what follows, as rolling captions
// show the last line again above the new one. Cues with empty text are
// dropped.
std::vector<SubtitleCue> TidyCues(std::vector<SubtitleCue> cues);

// Joins the cues' text (each cue's text is taken as clean: see CleanCueText)
// with spaces, cuts it with `split` and places each sentence. Cues are taken
// in the order given (TidyCues them first). A sentence the splitter changed
// beyond white space is placed by where its words fall in the joined text.
std::vector<CueSentence> CuesToSentences(const std::vector<SubtitleCue>& cues,
                                         const SentenceSplitter& split);

// How far the translation cues must move (seconds, within `reachSeconds`, in
// 20 ms steps) to overlap the sentences most: two subtitle files made apart
// are often offset. 0 unless a move gains more than 1 % of overlap.
double TranslationOffset(const std::vector<CueSentence>& sentences,
                         const std::vector<SubtitleCue>& translationCues,
                         double reachSeconds = 1.0);

// Pairs translation cues with the sentences: the cues are moved by
// TranslationOffset first; each translation cue is cut at
// its sentence ends ("。", "？", "！", and ".", "?", "!" before a space) with
// its time shared out by characters, and each piece goes to the sentence its
// time overlaps most; a piece overlapping none goes to the nearest sentence
// within `reachSeconds`, else is left out. A sentence's pieces are joined in
// order (without a space between Japanese text). Sets `translation` of each
// sentence; returns how many pieces were left out.
int PairTranslations(std::vector<CueSentence>& sentences,
                     const std::vector<SubtitleCue>& translationCues, double reachSeconds = 1.0);

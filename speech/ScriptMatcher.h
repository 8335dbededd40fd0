#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// Does a recording say a known text, and which of its words? Judged with the
// acoustic model of US English that Debian ships (pocketsphinx-en-us: tied
// triphone states over 13 cepstra with deltas, each utterance normalised to
// its own cepstral mean, so the judgment holds across voices).
//
// Method. The recording (one sentence or a part of one, silence trimmed by
// the caller to about 0.15 s on either side; pauses of 80 ms or more cut to
// 40 ms, digital silence given one bit of noise) is decoded twice over the
// same frames (10 ms each):
//  1. against the script: a grammar of the script's words in order, which
//     may start at any word and stop after any word (a partial attempt says
//     a stretch of the script), with no silence between words (a silence
//     model there takes over speech that the words fit badly);
//  2. against a free loop of the 39 phones of US English and silence, which
//     fits whatever is spoken about as well as the voice allows.
// The model scores each frame relative to its best state in that frame, so
// both scores are 0 for a perfect fit and negative otherwise. The goodness
// of the match is their difference per frame (script minus free loop, in the
// model's log units): near 0 or above when the recording says the script in
// whatever voice, far below when it says something else, because the words
// of another text fit its sounds only where they happen to share them. A
// word's goodness is the same difference over the frames it was placed on.
// An attempt cut off inside a word can leave the search with no path through
// whole words; it is then decoded again with a grammar that may also end on
// the first phones of the script's next word (that word only).
// A span of the script can also be stretched over speech it does not say
// (a neutral vowel fits many sounds): the frames per phone of the said span
// tell that apart.
//
// Calibration and measured separation: see kLeastGoodness below.

// A word of the script and what the recording makes of it.
struct MatchedWord {
    std::string text; // as written (punctuation at the ends stripped)
    // Phones of its pronunciation (CMU dictionary; a word the dictionary
    // lacks is spelt by letter rules and is not judged on its own).
    int phones = 0;
    bool inDictionary = true;
    // Inside the stretch of the script the recording says.
    bool said = false;
    // Where the recording says it, seconds from the start of the samples
    // given (said words only).
    double startSeconds = 0.0;
    double endSeconds = 0.0;
    // Script minus free phones per frame over the word's frames (said words
    // only; see above).
    double goodness = 0.0;
};

struct ScriptMatch {
    std::vector<MatchedWord> words;
    // Script minus free phones per frame over the whole recording given.
    double goodness = 0.0;
    // Frames (10 ms) per phone of the said stretch.
    double framesPerPhone = 0.0;
    // The share of the script's phones in words said and not missed (see
    // WordMissed), 0 .. 100.
    double CoveragePercent() const;
    // The recording says (a stretch of) the script: goodness at least
    // kLeastGoodness and a pace a speaker keeps.
    bool SaysScript() const;
    // A said word that the recording does not say well enough to count:
    // its goodness below kLeastWordGoodness (words outside the dictionary
    // are never judged so).
    static bool WordMissed(const MatchedWord& word);
};

// Calibration: 6 sentences of 8 to 10 words in 7 voices (espeak-ng
// en-us+f2, en-gb+m1, en+klatt; festival kal_diphone and
// cmu_us_slt_arctic_hts; flite awb and rms), each against its own script and
// the 5 others, the silence around the speech trimmed to 0.15 s. The right
// script's goodness: median 18.6 (two of 42 lower than 3, where the search
// lost the path after a pause); another script's, at a speaker's pace:
// median -22.7, highest 1.2. kLeastGoodness is the lowest value that no other
// script reached in calibration.
// Validation on 10 voices kept out of it (flite kal at 8 kHz and slt;
// espeak-ng en-us+f4 and en-us+m3; slt 3 semitones up; kal 5 and rms 4
// semitones down; awb at tempo 0.8, en-gb+m1 at 1.2; flite slt under white
// noise 20 dB down): the right script's goodness median 15.5, another
// script's median -17.7, highest 2.1. Verdicts: the right sentence 55 of 60
// said (5 under the threshold at 0.7 .. 2.0: slt shifted up, kal shifted
// down, slt in noise), another sentence 300 of 300 not said, the first 60 %
// of a sentence 45 of 60 a partial stretch, 14 not said, 1 whole.
// Cut-off attempts, 9 voices kept out (espeak-ng en-us+f3, en+m7, en-us+m5;
// festival kal and slt; flite awb, rms, slt, kal; copies 4 semitones down, 3
// up, tempo 0.8 and 1.2, noise 20 dB down), 6 sentences each cut at a random
// 40 .. 70 % of the speech: 51 of 54 a partial stretch (before the second
// grammar 49, with 3 left without a path), 3 not said, all in copies whose
// whole sentence was also not said; in the same voices another sentence was
// said in 1 of 270 (at 24.2 frames per phone), the right one in 50 of 54.
// A cut after about 65 % of the speech can leave only the last word unsaid,
// which coverage alone does not tell from a whole sentence whose last word
// the search lost: such cuts count as the sentence.
constexpr double kLeastGoodness = 3.0;
// A said word below this is missing (said words of the right script in
// calibration: lowest -29).
constexpr double kLeastWordGoodness = -35.0;
// Slower than this (frames per phone of the said stretch) is not speech of
// the script but the script stretched over other speech.
constexpr double kMostFramesPerPhone = 25.0;

// The script's words as MatchedWord::text gives them: split at spaces,
// punctuation at either end stripped, tokens without a letter or digit left
// out.
std::vector<std::string> ScriptWords(const std::string& script);

class ScriptMatcher
{
public:
    // Loads the acoustic model from `modelFolder` (the folder holding en-us/
    // and cmudict-en-us.dict); Ready() tells whether that worked.
    explicit ScriptMatcher(const std::string& modelFolder = DefaultModelFolder());
    ~ScriptMatcher();
    ScriptMatcher(const ScriptMatcher&) = delete;
    ScriptMatcher& operator=(const ScriptMatcher&) = delete;

    bool Ready() const;
    // Why the model could not be loaded, or the last match failed (UTF-8).
    const std::string& Error() const { return m_error; }

    // Matches mono 16-bit samples at `sampleRate` with `script` (UTF-8); a
    // recording under 16,000 Hz is first interpolated to 16,000 Hz. False,
    // with Error() set, when the model is not loaded, the script has no word
    // or the decoder finds no path.
    bool Match(const int16_t* samples, std::size_t count, int sampleRate, const std::string& script,
               ScriptMatch& result);

    static std::string DefaultModelFolder();

private:
    struct Decoder;
    bool Prepare(int sampleRate);

    std::string m_folder;
    std::string m_error;
    std::unique_ptr<Decoder> m_decoder;
};

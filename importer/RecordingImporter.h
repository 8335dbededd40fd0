#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "ImportObserver.h"
#include "Transcript.h"
#include "VideoScript.h"

// Turns a recording or a video of any format and length, with or without its
// transcript, into a new folder of lessons. Each file is read through the one
// reader UsesMediaDecoder gives it; a video's frames are never decoded.
// Without a transcript, a video's (or a recording's) subtitles are its script
// when there are any (ReadVideoScript: a file beside it, a stream inside it,
// or the ones the request names) and its Japanese subtitles the translation,
// already paired by time:
//   1. the transcript is cut into paragraphs and sentences, and the
//      translation paired with it sentence by sentence; when they do not
//      pair, the import stops before anything is written;
//   2. the recording is read block by block, mixed to one channel and
//      resampled to 44,100 Hz; only its short-time level (and, with a
//      transcript, its spectral features) is kept, so memory and temporary
//      space stay small whatever the length. A recording without speech is
//      refused;
//   3. with a transcript or subtitles, its sentences are placed in the recording; when
//      more than a tenth of its words cannot be found there, or too many
//      sentence boundaries fall in speech, the import stops (`misfit`); the
//      sentences not found are listed otherwise; a subtitle sentence the
//      aligner cannot place ends where its cues end, moved to the quietest
//      30 ms within half a second;
//   4. the recording is cut into lessons (LessonSplitter);
//   5. one gain puts the loudest lesson's peak at -1 dBFS, but never more
//      than +20 dB, so a quiet recording's noise floor is not raised beyond
//      that; the recording is read a second time and the lessons written as
//      16-bit PCM with TPDF dither, 001.wav, 002.wav, ..., each with its
//      .ScrTrn;
//   6. with a transcript, written lessons are heard against their scripts
//      (ScriptMatcher: the acoustic model of US English). Hearing costs about
//      0.07 CPU-s per second of speech, so a sample is heard, not every
//      lesson: lessons evenly spread over the recording (CheckOrder), those
//      of at most kShortHeardSeconds first, up to
//      kCheckLessons lessons or kCheckSeconds of speech a round. A round
//      whose lessons not said hold between kClearlySaidShare and
//      kClearlyUnsaidShare of the heard words is widened by another round,
//      up to kCheckRounds rounds. The transcript is another text, and the
//      import stops (`misfit`) with nothing left, only when the lessons not
//      said hold more than kMostUnsaidShare (a majority) of the heard words:
//      a right transcript in a noisy or reverberant voice has some lessons
//      the model misses, which are listed in the notes with the lessons
//      heard;
//   7. the folder, filled under a temporary name beside the destination, is
//      renamed into place. A failure or a cancel leaves nothing behind, an
//      existing folder is never overwritten, and a temporary folder left by
//      a killed import is removed by the next import into the same place.

struct ImportRequest {
    std::string audio;
    std::string transcript;  // optional: UTF-8 text
    std::string translation; // optional, with a transcript
    std::string output;      // empty: beside the recording, named after it
    TranslationLayout translationLayout = TranslationLayout::Paragraphs;
    // Without a transcript: where the script and translation subtitles come
    // from (see ReadVideoScript). A file or stream named here that cannot be
    // read stops the import; subtitles looked for by language and not found
    // leave the lessons without a script.
    SubtitleChoice subtitles{{}, -1, "en"};
    SubtitleChoice translationSubtitles{{}, -1, "ja"};
    // False: no subtitles are looked for, and the lessons have no script.
    bool findSubtitles = true;
    // The audio stream of a file MediaDecoder reads (see ChooseAudioStream).
    std::string audioLanguage = "en";
    int audioStream = -1;
};

struct ImportedLesson {
    std::string stem;
    // Where the lesson lies in the recording, in seconds.
    double startSeconds = 0.0;
    double endSeconds = 0.0;
    std::string script;
    std::string translation;
};

struct ImportResult {
    bool ok = false;
    bool cancelled = false;
    std::string error; // why it failed, or that it was cancelled
    // The transcript does not fit the recording (too many words not found).
    bool misfit = false;
    std::string folder;
    std::vector<ImportedLesson> lessons;
    double totalSeconds = 0.0; // of all lessons
    // Lines for the log or the terminal: empty scripts, sentences that could
    // not be found or whose end lies in no pause, repaired input.
    std::vector<std::string> notes;
    // The sentences (1-based) the aligner could not find in the recording.
    std::vector<int> sentencesNotFound;
    // With a transcript: the lessons (stems) heard against their script, and
    // those of them whose audio does not say it.
    std::vector<std::string> lessonsHeard;
    std::vector<std::string> lessonsNotSaid;
    // Where a script and translation taken from subtitles came from (a
    // file, or "VIDEO #N"); empty otherwise.
    std::string scriptSource;
    std::string translationSource;
};

// The rate of every imported lesson: 10 s of it fit the analysis block.
constexpr int kLessonRate = 44100;

// More than this share of a transcript's words not found in the recording
// stops the import.
constexpr double kMaxUnplacedWords = 0.10;

// A lesson of a transcript whose audio says less than this share (percent)
// of its script's sounds, or says another text, is not said.
constexpr double kLeastSaidShare = 50.0;
// The import stops (`misfit`) when the lessons not said hold more than this
// share of the words heard. Another text leaves about all of them not said,
// the right one about 7 % (the model misses some sentences in noise, reverb
// or a shifted voice).
constexpr double kMostUnsaidShare = 0.5;
// A round of hearing: lessons in CheckOrder until this many, or until their
// speech reaches kCheckSeconds.
constexpr std::size_t kCheckLessons = 16;
constexpr double kCheckSeconds = 40.0;
// Lessons up to this long are heard before the longer ones, which keeps the
// wait of a cancel during hearing under half a second.
constexpr double kShortHeardSeconds = 5.0;
// A share of words not said between these two leaves the round undecided,
// and another round is heard, up to kCheckRounds.
constexpr double kClearlySaidShare = 0.25;
constexpr double kClearlyUnsaidShare = 0.75;
constexpr int kCheckRounds = 4;

// The order in which `count` lessons are heard: every prefix of it is spread
// evenly over the recording (the first, the middle, the quarters, the
// eighths, ...); each index once.
std::vector<std::size_t> CheckOrder(std::size_t count);

// When more than one in this many sentence boundaries (and at least two)
// fall in the middle of speech, the transcript is another text and stops the
// import.
constexpr long long kMaxBoundariesInSpeech = 8;

// The most an import raises the level, in dB.
constexpr double kMaxGainDb = 20.0;

// The folder an import writes when none is given: beside the recording,
// named after it without its extension.
std::string DefaultOutputFolder(const std::string& audioPath);

// True when the file can be read as audio by the importer (a video: its
// first English, else first, audio stream).
bool CanImport(const std::string& audioPath);

// The seconds around a subtitle sentence's end in which an end the aligner
// could not place is moved to the quietest 30 ms.
constexpr double kCueEndReachSeconds = 0.5;

ImportResult ImportRecording(const ImportRequest& request, ImportObserver& observer);

// One line for the log or the terminal: how many lessons, their total time
// and where they are, and the subtitles their script and translation came
// from.
std::string ImportSummary(const ImportResult& result);

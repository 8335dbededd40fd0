#pragma once

#include <string>
#include <vector>

#include "ImportObserver.h"

// Turns a recording of any format and length, with or without its
// transcript, into a new folder of lessons:
//   1. the recording is read block by block, mixed to one channel and
//      resampled to 44,100 Hz; its short-time level (and, with a transcript,
//      its spectral features) is taken on the way, and the samples wait in a
//      temporary file, so memory stays small whatever the length;
//   2. with a transcript, its sentences are placed in the recording;
//   3. the recording is cut into lessons (LessonSplitter);
//   4. one gain puts the loudest lesson's peak at -1 dBFS; the lessons are
//      written as 16-bit PCM with TPDF dither, 001.wav, 002.wav, ..., each
//      with its .ScrTrn;
//   5. the folder, filled under a temporary name beside the destination, is
//      renamed into place. A failure or a cancel leaves nothing behind, and
//      an existing folder is never overwritten.

struct ImportRequest {
    std::string audio;
    std::string transcript;  // optional: UTF-8 text
    std::string translation; // optional, with a transcript: one line per sentence
    std::string output;      // empty: beside the recording, named after it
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
    std::string error; // why it failed (not set for a cancel)
    std::string folder;
    std::vector<ImportedLesson> lessons;
    double totalSeconds = 0.0; // of all lessons
    // Lines for the log or the terminal: empty scripts, sentences that could
    // not be placed, a translation that does not fit.
    std::vector<std::string> notes;
};

// The rate of every imported lesson: 10 s of it fit the analysis block.
constexpr int kLessonRate = 44100;

// The folder an import writes when none is given: beside the recording,
// named after it without its extension.
std::string DefaultOutputFolder(const std::string& audioPath);

// True when the file can be read as audio by the importer.
bool CanImport(const std::string& audioPath);

ImportResult ImportRecording(const ImportRequest& request, ImportObserver& observer);

// One line for the log or the terminal: how many lessons, their total time
// and where they are.
std::string ImportSummary(const ImportResult& result);

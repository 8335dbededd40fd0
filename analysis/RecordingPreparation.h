#pragma once

#include <functional>
#include <memory>
#include <string>

#include "CWavPara.h"

class CWorkMemory;

// CWavPara::Open's result codes by name; the numbers are the codes themselves.
// A load hands the code on as this type, so that no caller compares numbers.
enum class OpenResult {
    Ok = 0,
    NoSampleArrays = 1,
    CannotRead = 2, // cannot open, header cut short or spoilt, or stopped
    BadChannelCount = 4,
    BadSampleBits = 5,
};

// Where a load of a lesson's recording stopped; Ready when every step went
// through.
enum class LoadStatus {
    Ready,
    // CWavPara::Open refused the file (LoadResult::openResult says why).
    OpenFailed,
    // The working memory could not be sized: too short a recording, or no
    // memory (SetAnalysisParameters' result 1).
    NoAnalysisMemory,
    // The display range was refused (SetAnalysisParameters' result 2).
    ParametersRefused,
    // The file was gone when the analysed span was to be read.
    NoSpanSamples,
};

struct LoadResult {
    LoadStatus status = LoadStatus::Ready;
    OpenResult openResult = OpenResult::Ok; // why CWavPara::Open refused the file
    bool IsReady() const { return status == LoadStatus::Ready; }
};

// What reading a lesson's recording produced: a new recording and Open's code.
struct LoadedRecording {
    std::unique_ptr<CWavPara> wave = std::make_unique<CWavPara>();
    OpenResult openResult = OpenResult::CannotRead; // CWavPara::Open's code
};

// Opens `path` into a new recording; `stopRequested` is CWavPara::Open's.
// Safe on any thread: it touches nothing but the new recording.
LoadedRecording ReadRecording(const std::string& path,
                              const std::function<bool()>& stopRequested = {});

// What the caller does with the span after a load, which decides how the
// maps take memory.
enum class SpanUse {
    // Single frames now and then (the window): the maps take memory only
    // where rows are written, in ordinary pages, until a whole-span run.
    SingleFrames,
    // The whole span at once, next (the analysis tool): the plain and
    // restored maps are offered huge pages before the first frame writes
    // their first row, so that the run finds none of their pages small.
    WholeSpan,
};

// The steps of a load after the file has been read, in this order: the
// analysis parameters and the working memory (SetAnalysisParameters), the
// analysed span (FillSpanSamples), the analysis of the first frame. `wave` is
// the recording just read and `openResult` Open's code for it; nothing is
// done with a refused file. When the result is Ready, `memory` holds the
// span's samples and the first frame's restored spectrum.
LoadResult PrepareRecording(CWavPara& wave, OpenResult openResult, CWorkMemory& memory,
                            SpanUse use = SpanUse::SingleFrames);

// Both in one call: the recording at `path` read into `wave` and made ready.
LoadResult LoadRecording(const std::string& path, CWavPara& wave, CWorkMemory& memory,
                         SpanUse use = SpanUse::SingleFrames);

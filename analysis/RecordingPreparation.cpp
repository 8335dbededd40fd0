/*
 * Turns a recording file into a ready analysis. ReadRecording opens it into a fresh CWavPara.
 * PrepareRecording then sizes the memory, optionally advises huge pages, fills the span and
 * analyses frame 0, stopping at the first failing step with its status. LoadRecording chains both
 * on a recording the caller owns.
 */
#include "RecordingPreparation.h"

#include "AnalysisParameters.h"
#include "CWorkMemory.h"
#include "FrameAnalysis.h"

LoadedRecording ReadRecording(const std::string& path, const std::function<bool()>& stopRequested)
{
    LoadedRecording loaded;
    loaded.openResult = static_cast<OpenResult>(loaded.wave->Open(path, stopRequested));
    return loaded;
}

LoadResult PrepareRecording(CWavPara& wave, OpenResult openResult, CWorkMemory& memory, SpanUse use)
{
    LoadResult result;
    result.openResult = openResult;
    if (openResult != OpenResult::Ok) {
        result.status = LoadStatus::OpenFailed;
        return result;
    }
    // Any code other than 0 and 1 counts as a refused range.
    switch (SetAnalysisParameters(wave, memory)) {
    case 0:
        break;
    case 1:
        result.status = LoadStatus::NoAnalysisMemory;
        return result;
    default:
        result.status = LoadStatus::ParametersRefused;
        return result;
    }
    if (use == SpanUse::WholeSpan) {
        // This must come before FillSpanSamples and AnalyseFrameAt, because frame 0's analysis
        // writes the maps' first rows.
        AdviseHugePages(memory.m_powerMap);
        AdviseHugePages(memory.m_restoredMap);
    }
    if (!FillSpanSamples(wave, memory)) {
        result.status = LoadStatus::NoSpanSamples;
        return result;
    }
    // Its outcome is not checked, so reaching this line means Ready.
    AnalyseFrameAt(memory, 0, wave.m_noiseParameter);
    return result;
}

LoadResult LoadRecording(const std::string& path, CWavPara& wave, CWorkMemory& memory, SpanUse use)
{
    return PrepareRecording(wave, static_cast<OpenResult>(wave.Open(path)), memory, use);
}

#include "MyWorkerThread.h"

#include <chrono>
#include <utility>

#include "AnalysisRunLink.h"
#include "CWorkMemory.h"
#include "SpanAnalysis.h"

MyWorkerThread::MyWorkerThread(std::shared_ptr<AnalysisRunLink> link, CWorkMemory* memory,
                               double noiseParameter)
    : wxThread(wxTHREAD_JOINABLE), m_link(std::move(link)), m_workPara(memory),
      m_noiseParameter(noiseParameter)
{
}

int MyWorkerThread::ProgressValue(int frame, int frames)
{
    if (frames <= 0)
        return 0;
    return static_cast<int>(100LL * frame / frames);
}

// The engine may ask from its own helper threads; only this thread may ask
// the framework whether it should end.
bool MyWorkerThread::ShouldStop()
{
    if (wxThread::This() == this && TestDestroy())
        return true;
    return m_link->IsCancelled();
}

// The engine's callbacks must not throw: a report that cannot be made (no
// memory for the event) is dropped, and a cancel test that fails ends the run.
void MyWorkerThread::Report(int frame, int frames) noexcept
{
    try {
        m_link->Post(ProgressValue(frame, frames));
    } catch (...) {
    }
}

bool MyWorkerThread::ShouldStopNoThrow() noexcept
{
    try {
        return ShouldStop();
    } catch (...) {
        return true;
    }
}

wxThread::ExitCode MyWorkerThread::Entry()
{
    int frames = 0;
    if (!ShouldStopNoThrow()) {
        const int total = m_workPara->m_repeatTimes;
        frames = AnalyseSpan(
            *m_workPara, m_noiseParameter, [this, total](int frame) { Report(frame, total); },
            [this] { return ShouldStopNoThrow(); });
    }
    m_link->SetFramesComputed(frames);
    m_link->Pause(std::chrono::milliseconds(kEndPauseMs));
    m_link->Post(-1);
    return nullptr;
}

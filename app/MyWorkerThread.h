#pragma once

#include <memory>

#include <wx/thread.h>

class AnalysisRunLink;
class CWorkMemory;

// The thread of one whole-recording analysis run. It computes the plain and
// the restored spectrum of every frame of the span into the working memory,
// reports each frame to the frame as command 5069 with the percentage
// 100 * i / F just before computing it, and ends with -1. It never touches a
// window: the link carries its reports and its cancel test. The thread is
// joinable: the frame's run object joins it, so it never outlives the memory
// it writes.
class MyWorkerThread : public wxThread
{
public:
    // `memory` must outlive the thread (the frame joins it before the memory
    // goes). The noise parameter is the recording's, copied so the thread does
    // not depend on the recording object.
    MyWorkerThread(std::shared_ptr<AnalysisRunLink> link, CWorkMemory* memory,
                   double noiseParameter);

    // The progress value posted for frame `frame` of `frames`.
    static int ProgressValue(int frame, int frames);

    // The pause between the last frame and the end report.
    static constexpr int kEndPauseMs = 200;

protected:
    ExitCode Entry() override;

private:
    bool ShouldStop();
    bool ShouldStopNoThrow() noexcept;
    void Report(int frame, int frames) noexcept;

    std::shared_ptr<AnalysisRunLink> m_link;
    CWorkMemory* m_workPara;
    double m_noiseParameter;
};

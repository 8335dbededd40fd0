#pragma once

#include <memory>

#include <wx/thread.h>

class AnalysisRunLink;
class CWorkMemory;

// The detached thread of one whole-recording analysis run. It computes the
// plain and the restored spectrum of every frame of the span into the working
// memory, reports each finished frame to the frame as command 5069 with the
// percentage 100 * i / F, and ends with -1. It never touches a window: the
// link carries its reports and its cancel test.
class MyWorkerThread : public wxThread
{
public:
    // `memory` must stay alive until the link reports it released (the frame
    // waits for that before the memory goes). The noise parameter is the
    // recording's, copied so the thread does not depend on the recording
    // object.
    MyWorkerThread(std::shared_ptr<AnalysisRunLink> link, CWorkMemory* memory,
                   double noiseParameter);

    // The progress value posted for finished frame `frame` of `frames`.
    static int ProgressValue(int frame, int frames);

    // The pause between the last frame and the end report.
    static constexpr int kEndPauseMs = 200;

protected:
    ExitCode Entry() override;

private:
    bool ShouldStop();

    std::shared_ptr<AnalysisRunLink> m_link;
    CWorkMemory* m_workPara;
    double m_noiseParameter;
};

#pragma once

#include <functional>
#include <string>

#include "BackgroundJob.h"
#include "Outcome.h"
#include "RecordingImporter.h"

class wxEvtHandler;

// The frame's side of one import: the worker thread that runs it and the
// flag that stops it. The worker never touches a window: what it reports
// reaches the handlers on the GUI thread through `target`'s event queue
// (CallAfter), and it reports only a change of stage or a step of 0.5 %, so
// the queue never floods. Stopping (or destroying this object) cancels the
// import, which then removes what it had written, and joins the worker.
class ImportRun
{
public:
    using ProgressHandler = std::function<void(const std::string& stage, double fraction)>;
    // The imported lessons, or why there are none (a cancel says so too).
    using DoneHandler = std::function<void(const Outcome<ImportResult>& result)>;

    ImportRun() = default;
    ~ImportRun();
    ImportRun(const ImportRun&) = delete;
    ImportRun& operator=(const ImportRun&) = delete;

    // Starts `request`; false when an import is already running.
    bool Start(const ImportRequest& request, wxEvtHandler* target, ProgressHandler onProgress,
               DoneHandler onDone);
    bool IsActive() const { return m_job.IsActive(); }
    // Asks the import to stop; its done handler still comes, as cancelled.
    void Cancel();
    // Cancels and joins the worker.
    void Stop();

private:
    BackgroundJob m_job;
};

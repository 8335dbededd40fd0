/*
 * Loads a recording on a worker thread. Start keeps the callback, shows a busy cursor and runs
 * ReadRecording, which posts Finish to the owner's queue. Finish joins the worker, drops the
 * cursor and hands the result over.
 */
#include "RecordingLoad.h"

#include <filesystem>
#include <system_error>
#include <utility>

#include <wx/event.h>
#include <wx/utils.h>

bool RecordingLoad::IsQuick(const std::string& path)
{
    std::error_code error;
    const std::uintmax_t size = std::filesystem::file_size(path, error);
    return error || size <= kQuickBytes;
}

RecordingLoad::RecordingLoad() = default;

RecordingLoad::~RecordingLoad() = default;

void RecordingLoad::Start(wxEvtHandler& owner, const std::string& path, Done done)
{
    m_done = std::move(done);
    m_busy = std::make_unique<wxBusyCursor>();
    m_job.Start(owner, [this, path](const BackgroundJob::Link& link) {
        m_loaded = ReadRecording(path, [&link] { return link.StopRequested(); });
        link.Post([this] { Finish(); });
    });
}

void RecordingLoad::Finish()
{
    // A posted Finish that arrives when the job is no longer active does nothing.
    if (!m_job.IsActive())
        return;
    m_job.Join();
    m_busy.reset();
    // Both members are emptied before `done` runs, so the callback works on its own copy and no
    // stale result stays behind.
    const Done done = std::exchange(m_done, nullptr);
    done(std::exchange(m_loaded, LoadedRecording()));
}

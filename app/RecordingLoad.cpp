#include "RecordingLoad.h"

#include <filesystem>
#include <system_error>
#include <utility>

#include <wx/event.h>
#include <wx/utils.h>

LoadedRecording ReadRecording(const std::string& path, const std::function<bool()>& stopRequested)
{
    LoadedRecording loaded;
    loaded.openResult = loaded.wave->Open(path, stopRequested);
    return loaded;
}

bool RecordingLoad::IsQuick(const std::string& path)
{
    std::error_code error;
    const std::uintmax_t size = std::filesystem::file_size(path, error);
    return error || size <= kQuickBytes;
}

RecordingLoad::RecordingLoad() = default;

RecordingLoad::~RecordingLoad()
{
    if (m_worker.joinable()) {
        m_stop = true;
        m_worker.join();
    }
}

void RecordingLoad::Start(wxEvtHandler& owner, const std::string& path, Done done)
{
    m_done = std::move(done);
    m_busy = std::make_unique<wxBusyCursor>();
    m_stop = false;
    const std::weak_ptr<int> alive = m_alive;
    m_worker = std::thread([this, &owner, path, alive] {
        m_loaded = ReadRecording(path, [this] { return m_stop.load(); });
        // The frame's queue is safe to post to from here; the completion runs
        // on the main thread and finds this object only if it still exists.
        owner.CallAfter([this, alive] {
            if (alive.lock())
                Finish();
        });
    });
}

void RecordingLoad::Finish()
{
    if (!m_worker.joinable())
        return;
    m_worker.join();
    m_busy.reset();
    const Done done = std::exchange(m_done, nullptr);
    done(std::exchange(m_loaded, LoadedRecording()));
}

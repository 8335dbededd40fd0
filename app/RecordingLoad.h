#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "BackgroundJob.h"
#include "RecordingPreparation.h"

class wxBusyCursor;
class wxEvtHandler;

// Reads a long recording on a worker thread so that the window keeps
// answering: however long the recording, its whole data chunk is read for the
// extreme sample values (a 60-minute stereo file is 635 MB). The busy cursor
// shows from the start until the result has been handed over on the main
// thread. Destroying the object stops the worker between two blocks and
// waits for it.
class RecordingLoad
{
public:
    // Runs on the main thread with what the worker read.
    using Done = std::function<void(LoadedRecording loaded)>;

    // Files up to this size are read on the main thread at once: at the pace
    // of even a slow disk that is over well within a quarter of a second.
    static constexpr std::uintmax_t kQuickBytes = 8 * 1024 * 1024;
    // True for a file of at most kQuickBytes, and for one whose size cannot be
    // told (Open then reports what is wrong with it at once).
    static bool IsQuick(const std::string& path);

    RecordingLoad();
    ~RecordingLoad();
    RecordingLoad(const RecordingLoad&) = delete;
    RecordingLoad& operator=(const RecordingLoad&) = delete;

    // Reads `path` (ReadRecording) on a worker thread;
    // `done` runs on the main thread, from `owner`'s event queue, once it is
    // read.
    // Only one load at a time: the caller refuses a second while IsActive.
    void Start(wxEvtHandler& owner, const std::string& path, Done done);
    bool IsActive() const { return m_job.IsActive(); }

private:
    void Finish();

    // Written by the worker, read on the main thread after it is joined.
    LoadedRecording m_loaded;
    Done m_done;
    std::unique_ptr<wxBusyCursor> m_busy;
    // Last, so that it goes first: the worker is stopped and joined while
    // what it writes still exists.
    BackgroundJob m_job;
};

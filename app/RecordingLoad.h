#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <thread>

class CWavPara;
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
    // Runs on the main thread with the opened recording and Open's result.
    using Done = std::function<void(std::unique_ptr<CWavPara> wave, int openResult)>;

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

    // Opens `path` into a new CWavPara on a worker thread; `done` runs on the
    // main thread, from `owner`'s event queue, once the file has been read.
    // Only one load at a time: the caller refuses a second while IsActive.
    void Start(wxEvtHandler& owner, const std::string& path, Done done);
    bool IsActive() const { return m_worker.joinable(); }

private:
    void Finish();

    std::thread m_worker;
    std::atomic<bool> m_stop{false};
    // Written by the worker, read on the main thread after it is joined.
    std::unique_ptr<CWavPara> m_wave;
    int m_result = 0;
    Done m_done;
    std::unique_ptr<wxBusyCursor> m_busy;
    // Lets a completion still queued after this object has gone do nothing.
    std::shared_ptr<int> m_alive = std::make_shared<int>(0);
};

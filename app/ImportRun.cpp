#include "ImportRun.h"

#include <exception>
#include <utility>

#include <wx/event.h>

namespace
{

// Passes the importer's reports to the GUI thread.
class PostingObserver : public ImportObserver
{
public:
    PostingObserver(wxEvtHandler* target, ImportRun::ProgressHandler onProgress,
                    std::shared_ptr<std::atomic<bool>> cancelled)
        : m_target(target), m_onProgress(std::move(onProgress)), m_cancelled(std::move(cancelled))
    {
    }

    void Progress(const std::string& stage, double fraction) override
    {
        if (stage == m_stage && fraction < m_posted + 0.005 && fraction < 1.0)
            return;
        m_stage = stage;
        m_posted = fraction;
        m_target->CallAfter(
            [handler = m_onProgress, stage, fraction] { handler(stage, fraction); });
    }
    bool Cancelled() override { return m_cancelled->load(); }

private:
    wxEvtHandler* m_target;
    ImportRun::ProgressHandler m_onProgress;
    std::shared_ptr<std::atomic<bool>> m_cancelled;
    std::string m_stage;
    double m_posted = -1.0;
};

} // namespace

ImportRun::~ImportRun()
{
    Stop();
}

bool ImportRun::Start(const ImportRequest& request, wxEvtHandler* target,
                      ProgressHandler onProgress, DoneHandler onDone)
{
    if (IsActive())
        return false;
    m_cancelled = std::make_shared<std::atomic<bool>>(false);
    m_worker = std::thread([request, target, onProgress = std::move(onProgress),
                            onDone = std::move(onDone), cancelled = m_cancelled] {
        ImportResult result;
        try {
            PostingObserver observer(target, onProgress, cancelled);
            result = ImportRecording(request, observer);
        } catch (const std::exception& e) {
            // Nothing may escape the thread; the import has removed its folder.
            result = ImportResult();
            result.error = std::string("取り込みに失敗しました（") + e.what() + "）。";
        }
        target->CallAfter([onDone, result] { onDone(result); });
    });
    return true;
}

void ImportRun::Cancel()
{
    if (m_cancelled)
        m_cancelled->store(true);
}

void ImportRun::Stop()
{
    Cancel();
    if (m_worker.joinable())
        m_worker.join();
}

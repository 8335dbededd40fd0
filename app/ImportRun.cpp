/*
 * Runs ImportRecording on a BackgroundJob worker and carries its reports back through the job's
 * Link. PostingObserver thins out the progress reports and posts them, and the final Outcome is
 * posted once, whether the import returns or throws. A cancel is the link's stop request, which
 * the importer polls through Cancelled(). The destructor calls Stop, so the worker finishes before
 * this object goes away.
 */
#include "ImportRun.h"

#include <exception>
#include <utility>

namespace
{

// Passes the importer's reports to the GUI thread.
class PostingObserver : public ImportObserver
{
public:
    PostingObserver(BackgroundJob::Link link, ImportRun::ProgressHandler onProgress)
        : m_link(std::move(link)), m_onProgress(std::move(onProgress))
    {
    }

    void Progress(const std::string& stage, double fraction) override
    {
        // Skipped when the stage is unchanged and the fraction grew by less than 0.005, unless it
        // reached 1.0. After 0.100, a report of 0.103 is dropped and 0.105 is posted; a new stage
        // always posts, and m_posted starting at -1 makes the first post.
        if (stage == m_stage && fraction < m_posted + 0.005 && fraction < 1.0)
            return;
        m_stage = stage;
        m_posted = fraction;
        // The handler and values are captured by copy, so the posted call does not rely on the
        // observer still existing.
        m_link.Post([handler = m_onProgress, stage, fraction] { handler(stage, fraction); });
    }
    bool Cancelled() override { return m_link.StopRequested(); }

private:
    BackgroundJob::Link m_link;
    ImportRun::ProgressHandler m_onProgress;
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
    return m_job.Start(*target, [request, onProgress = std::move(onProgress),
                                 onDone = std::move(onDone)](const BackgroundJob::Link& link) {
        // An immediately called lambda, so that every path, the exception included, ends in one
        // const result.
        const Outcome<ImportResult> result = [&]() -> Outcome<ImportResult> {
            try {
                PostingObserver observer(link, onProgress);
                ImportResult imported = ImportRecording(request, observer);
                // A failed import becomes a failed Outcome carrying the importer's error text.
                if (!imported.ok)
                    return Outcome<ImportResult>::Failed(std::move(imported.error));
                return imported;
            } catch (const std::exception& e) {
                // Nothing may escape the thread; the import has removed its folder.
                return Outcome<ImportResult>::Failed(std::string("取り込みに失敗しました（") +
                                                     e.what() + "）。");
            }
        }();
        // Posted exactly once, after the import has ended, so the done handler always runs on the
        // GUI thread, after a cancel too.
        link.Post([onDone, result] { onDone(result); });
    });
}

void ImportRun::Cancel()
{
    m_job.Cancel();
}

void ImportRun::Stop()
{
    m_job.Stop();
}

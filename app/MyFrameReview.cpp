/*
 * Runs today's review and the export of the open folder's lessons to an Anki deck. ReadReviewQueue
 * collects what the reading needs on the window thread and posts the read to the history thread.
 * The result comes back through CallAfter to TodaysReviewRead, which stores the dropped list,
 * shows the due count in the status bar and, for a walk, starts a ReviewRound whose lessons
 * StepReview opens one by one. The Anki export runs as a BackgroundJob whose report is posted back
 * to the window thread. All of this state lives in the ReviewState that m_review owns, which
 * CreateReview makes.
 */
#include "MyFrame.h"

#include <chrono>
#include <set>
#include <string>
#include <vector>

#include <wx/filedlg.h>
#include <wx/filename.h>
#include <wx/log.h>
#include <wx/menu.h>

#include "BackgroundJob.h"
#include "CommandIds.h"
#include "HistoryRecorder.h"
#include "HistoryStore.h"
#include "LessonDeck.h"
#include "LessonFolder.h"
#include "MenuTable.h"
#include "ReviewRound.h"
#include "SettingsFile.h"
#include "WxText.h"

// Today's review (the walk through the due lessons and the count in the
// status bar) and the export of a folder's lessons to Anki.
struct ReviewState {
    // The due lessons of the current walk; Count() of 0 means no walk has been started.
    ReviewRound round;
    // The settings' retention was not a chance between 0 and 1; said once.
    bool badRetentionTold = false;
    // Writes an Anki deck package off the window's thread.
    BackgroundJob ankiExport;
};

// Defined here, where ReviewState is a complete type, so deleting through m_review works.
void ReviewStateDeleter::operator()(ReviewState* state) const
{
    delete state;
}

namespace
{

// Wall-clock milliseconds since the epoch; LocalDay turns them into the day the due dates are
// compared with.
long long NowMilliseconds()
{
    using namespace std::chrono;
    return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

wxString LessonPath(const LessonReview& lesson)
{
    return wxFileName(U8(lesson.folder), U8(lesson.lesson)).GetFullPath();
}

void LogLines(const std::vector<std::string>& lines)
{
    for (const std::string& line : lines)
        wxLogMessage("%s", U8(line));
}

} // namespace

void MyFrame::CreateReview()
{
    // The handlers below dereference m_review without checking it, so this must run before any of
    // them.
    m_review.reset(new ReviewState);
    Bind(wxEVT_MENU, &MyFrame::OnTodaysReview, this, ID_TODAYS_REVIEW);
    Bind(wxEVT_MENU, &MyFrame::OnNextReview, this, ID_NEXT_REVIEW);
    Bind(wxEVT_MENU, &MyFrame::OnDropReview, this, ID_DROP_REVIEW);
    Bind(wxEVT_MENU, &MyFrame::OnExportAnki, this, ID_EXPORT_ANKI);
    // false only refreshes the due count in the status bar; no lesson is opened.
    ReadReviewQueue(false);
}

void MyFrame::AppendReviewItems(wxMenu& menu)
{
    AppendMenuItems(
        menu, {
                  {wxID_SEPARATOR, "", "", ""},
                  {ID_TODAYS_REVIEW, "今日の復習", "Ctrl+R",
                   "復習の時期が来たレッスンを、期限を最も過ぎたものから順に開く"},
                  {ID_NEXT_REVIEW, "復習の次へ", "Ctrl+Shift+R", "今日の復習の次のレッスンを開く"},
                  {ID_DROP_REVIEW, "復習から外す", "",
                   "ファイルが見つからないレッスンを復習から外す（記録は残る）"},
              });
}

// An empty setting gives the default FsrsParameters; a value that does not parse also keeps the
// default retention, and badRetentionTold limits the warning to one per run.
Fsrs MyFrame::ReviewScheduler()
{
    FsrsParameters parameters;
    const wxString text = m_settings->ReadString(SettingsFile::kReviewRetentionKey, wxString());
    if (text.empty())
        return Fsrs(parameters);
    if (const std::optional<double> retention = ParseRetention(text.utf8_string()))
        parameters.desiredRetention = *retention;
    else if (!m_review->badRetentionTold) {
        m_review->badRetentionTold = true;
        wxLogMessage(
            U8("設定 %s の「%s」は 0 と 1 の間の数ではないので、0.9 で復習の時期を決めます。"),
            SettingsFile::kReviewRetentionKey, text);
    }
    return Fsrs(parameters);
}

void MyFrame::ReadReviewQueue(bool walk)
{
    // The scheduler, dropped set and day are computed here and captured by value, so the history
    // thread never touches the settings.
    const Fsrs fsrs = ReviewScheduler();
    const std::set<ReviewKey> dropped = ParseDroppedLessons(
        m_settings->ReadString(SettingsFile::kReviewDroppedKey, wxString()).utf8_string());
    const long long today = LocalDay(NowMilliseconds());
    MyFrame* target = this;
    m_history->Post([target, fsrs, dropped, today, walk](HistoryStore& store) {
        TodaysReview review = ReadTodaysReview(store, fsrs, dropped, today);
        // The frame outlives this call: it ends the record's thread before it goes.
        target->CallAfter([target, review, walk] { target->TodaysReviewRead(review, walk); });
    });
}

void MyFrame::TodaysReviewRead(const TodaysReview& review, bool walk)
{
    // Problems are logged even when the read succeeded.
    LogLines(review.problems);
    // A failed read is silent unless the learner asked for a walk.
    if (!review.read) {
        if (walk)
            wxLogMessage("%s", U8("練習の記録が読めないので、今日の復習を始められません。"));
        return;
    }
    const wxString dropped = U8(DroppedLessonsText(review.dropped));
    // The dropped list the read returns is written and flushed only when its text differs from the
    // stored one, which avoids a write on every count refresh.
    if (dropped != m_settings->ReadString(SettingsFile::kReviewDroppedKey, wxString())) {
        m_settings->WriteString(SettingsFile::kReviewDroppedKey, dropped);
        if (const Outcome<void> saved = m_settings->Flush(); !saved)
            wxLogMessage("%s", U8(saved.Problem()));
    }
    const int count = static_cast<int>(review.due.size());
    SetStatusSegment(StatusSegments::Review,
                     count > 0 ? wxString::Format(U8("復習 %d 件"), count) : wxString());
    if (!walk)
        return;
    // The round is replaced even with nothing due, so OnNextReview sees Count() == 0 and reads
    // again.
    m_review->round = ReviewRound(review.due);
    if (count == 0) {
        wxLogMessage("%s", U8("今日復習するレッスンはありません。"));
        return;
    }
    wxLogMessage(U8("今日の復習は %d 件です（期限を最も過ぎたものから）。"), count);
    for (const LessonReview& lesson : review.due)
        wxLogMessage(U8("  %s まで  %s%s"), U8(DayText(lesson.dueDay)), LessonPath(lesson),
                     lesson.missing ? U8("（ファイルなし）") : wxString());
    StepReview();
}

void MyFrame::StepReview()
{
    ReviewRound& round = m_review->round;
    // Step returns null after the last lesson; the queue is then re-read so the status count
    // reflects the walk.
    const LessonReview* lesson = round.Step();
    if (lesson == nullptr) {
        wxLogMessage("%s", U8("今日の復習はこれで終わりです。"));
        ReadReviewQueue(false);
        return;
    }
    wxLogMessage(U8("復習 %d/%d: %s"), round.Position(), round.Count(), LessonPath(*lesson));
    // A missing lesson stays the round's current one, which is what OnDropReview requires.
    if (lesson->missing) {
        wxLogMessage(U8("%s のファイルが見つかりません（移されたか消されました）。"
                        "「復習から外す」で復習から外せます。記録は残ります。"),
                     LessonPath(*lesson));
        return;
    }
    const wxString folder = U8(lesson->folder);
    const wxString name = U8(lesson->lesson);
    // When the lesson's folder is already open, it is opened by name without listing the folder
    // again.
    if (!m_lessonFolder.empty() && FolderKey(m_lessonFolder) == lesson->folder) {
        OpenLessonNamed(name);
        return;
    }
    const wxArrayString lessons = LessonFolder(folder).ListLessons();
    // A negative index means the lesson is no longer among the folder's listed lessons.
    const int index = IndexOfLessonNamed(lessons, name);
    if (index < 0) {
        wxLogMessage(U8("%s はもうフォルダにありません。"), LessonPath(*lesson));
        return;
    }
    OpenListedFolder(folder, lessons, index);
}

void MyFrame::OnTodaysReview(wxCommandEvent&)
{
    if (RefuseWhileLoading())
        return;
    ReadReviewQueue(true);
}

void MyFrame::OnNextReview(wxCommandEvent&)
{
    if (RefuseWhileLoading())
        return;
    // Without a walk under way this starts one.
    const ReviewRound& round = m_review->round;
    // With no round, or one that has ended, a fresh read starts a new walk; otherwise the next
    // lesson opens.
    if (round.Count() == 0 || round.Finished())
        ReadReviewQueue(true);
    else
        StepReview();
}

void MyFrame::OnDropReview(wxCommandEvent&)
{
    const LessonReview* lesson = m_review->round.Current();
    // Only the current lesson of a walk can be dropped, and only if its file was missing.
    if (lesson == nullptr || !lesson->missing) {
        wxLogMessage("%s", U8("復習から外せるのは、今日の復習で開いた、ファイルが見つからない"
                              "レッスンです。"));
        return;
    }
    std::set<ReviewKey> dropped = ParseDroppedLessons(
        m_settings->ReadString(SettingsFile::kReviewDroppedKey, wxString()).utf8_string());
    // The set ignores a lesson that is already dropped.
    dropped.insert({lesson->folder, lesson->lesson});
    m_settings->WriteString(SettingsFile::kReviewDroppedKey, U8(DroppedLessonsText(dropped)));
    if (const Outcome<void> saved = m_settings->Flush(); !saved)
        wxLogMessage("%s", U8(saved.Problem()));
    wxLogMessage(U8("%s を復習から外しました。記録は残っています。"), LessonPath(*lesson));
    ReadReviewQueue(false);
    // The drop itself is saved even during a load; only opening the next lesson is refused.
    if (RefuseWhileLoading())
        return;
    StepReview();
}

void MyFrame::RefreshReviewCount()
{
    ReadReviewQueue(false);
}

// --- lessons out to Anki ---

void MyFrame::OnExportAnki(wxCommandEvent&)
{
    // The export is asked for with an empty lesson list.
    AskAndExportToAnki({});
}

void MyFrame::AskAndExportToAnki(const std::vector<std::string>& lessons)
{
    if (m_lessonFolder.empty()) {
        wxLogMessage("%s", U8("フォルダを選ぶと、そのフォルダのレッスンを Anki に書き出せます。"));
        return;
    }
    // This is checked before the dialog, so no path is asked for an export that would be refused.
    if (m_review->ankiExport.IsActive()) {
        wxLogMessage("%s", U8("Anki への書き出しが終わるまでお待ちください。"));
        return;
    }
    const wxFileName folder = wxFileName::DirName(m_lessonFolder);
    // The deck is named after the folder's last directory: a folder "…/French/" suggests
    // "French.apkg". A folder with no directories gets "lessons".
    const wxString deck = folder.GetDirCount() > 0 ? folder.GetDirs().Last() : wxString("lessons");
    wxFileDialog dialog(this, U8("Anki のデッキの書き出し先"), wxFileName::GetHomeDir(),
                        deck + ".apkg", U8("Anki のデッキ (*.apkg)|*.apkg"),
                        wxFD_SAVE | wxFD_OVERWRITE_PROMPT);
    if (dialog.ShowModal() != wxID_OK)
        return;
    wxFileName path(dialog.GetPath());
    // A name typed without an extension gets ".apkg".
    if (path.GetExt().empty())
        path.SetExt("apkg");
    ExportLessonsToAnki(m_lessonFolder, path.GetFullPath(), lessons);
}

bool MyFrame::ExportLessonsToAnki(const wxString& folder, const wxString& path,
                                  const std::vector<std::string>& lessons)
{
    // The check repeats so this method refuses on its own, returning false.
    if (m_review->ankiExport.IsActive()) {
        wxLogMessage("%s", U8("Anki への書き出しが終わるまでお待ちください。"));
        return false;
    }
    const std::string source = folder.utf8_string();
    const std::string out = path.utf8_string();
    const long long now = NowMilliseconds();
    MyFrame* target = this;
    wxLogMessage(U8("%s のレッスンを Anki のデッキに書き出しています…"), folder);
    // [=] copies the UTF-8 strings, lesson list, time and path into the job, so the worker uses
    // none of the frame's members.
    return m_review->ankiExport.Start(*this, [=](const BackgroundJob::Link& link) {
        const LessonDeckResult made = MakeLessonDeck(source, lessons);
        const int count = static_cast<int>(made.deck.notes.size());
        const Outcome<void> written =
            count > 0 ? WriteAnkiPackage(made.deck, out, now) : Outcome<void>();
        link.Post([target, notes = made.notes, count, written, path] {
            // The job is joined first, on the window thread, before its results are logged.
            target->m_review->ankiExport.Join();
            LogLines(notes);
            if (count == 0)
                wxLogMessage("%s", U8("書き出せるレッスンがありません（録音のあるレッスンが"
                                      "見つかりません）。"));
            else if (!written)
                wxLogMessage(U8("Anki のデッキを書き出せませんでした: %s"), U8(written.Problem()));
            else
                wxLogMessage(U8("%d 件のレッスンを Anki のデッキ %s に書き出しました。"), count,
                             path);
        });
    });
}

bool MyFrame::IsAnkiExportRunning() const
{
    // Also safe to call before CreateReview, when m_review is still empty.
    return m_review && m_review->ankiExport.IsActive();
}

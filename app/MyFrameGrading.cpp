/*
 * Adds a graded dictation check to the frame, a record of each lesson's scores, and a way to undo
 * a pass. CreateGradingControls adds a grade button after the existing check button and a hidden
 * read-only result view under the dictation box, then binds the handlers and opens the history
 * store, so it must run before any of them fires. A graded check scores the typed text against the
 * script and keeps the result in m_grading, which the view and hints read. The attempt is then
 * posted to the history recorder, whose worker stores it, reads the lesson's record back and hands
 * it to ShowLessonRecord through CallAfter. Changing lesson forgets the kept result, hides the
 * view and asks again for the new lesson's record.
 */
#include "MyFrame.h"

#include <optional>
#include <string>

#include <wx/button.h>
#include <wx/filename.h>
#include <wx/log.h>
#include <wx/panel.h>
#include <wx/richtext/richtextctrl.h>
#include <wx/sizer.h>
#include <wx/textctrl.h>
#include <wx/tokenzr.h>

#include "CommandIds.h"
#include "Fsrs.h"
#include "GradedResultView.h"
#include "HistoryStore.h"
#include "LessonFolder.h"
#include "RecordDialog.h"
#include "SettingsFile.h"
#include "WxText.h"
#include "myCanvasPanel.h"

namespace
{

// The kind stored with each attempt and also used to read the lesson's record back, so both sides
// must pass the same value.
const char kDictation[] = "dictation";

wxString Percent(double score)
{
    // Rounds to a whole number, so 87.6 is shown as "88 %".
    return wxString::Format("%.0f %%", score);
}

void LogProblem(const std::string& problem)
{
    // Each line of the problem becomes its own log message, and an empty problem logs nothing.
    wxStringTokenizer lines(U8(problem), "\n");
    while (lines.HasMoreTokens())
        wxLogMessage("%s", lines.GetNextToken());
}

// The position of `window` among the items of `sizer`.
size_t IndexOf(wxSizer& sizer, const wxWindow* window)
{
    // A linear scan of the sizer's direct items; if the window is not one of them, the index ends
    // equal to the item count.
    size_t at = 0;
    while (at < sizer.GetItemCount() && sizer.GetItem(at)->GetWindow() != window)
        ++at;
    wxASSERT_MSG(at < sizer.GetItemCount(), "a control in its row");
    return at;
}

} // namespace

// The graded check's controls and commands are made and bound here, beside
// the existing check's, so that the frame's construction only calls this.
void MyFrame::CreateGradingControls()
{
    // The existing check button must already be on m_panel and inside a sizer, because its row is
    // where the grade button goes.
    wxWindow* checkButton = m_panel->FindWindow(ID_CHECK_DICTATION_BUTTON);
    wxSizer* buttonRow = checkButton->GetContainingSizer();
    m_gradeButton = new wxButton(m_panel, ID_GRADE_BUTTON, U8("採点"));
    m_gradeButton->SetMinSize(wxSize(60, 20));
    m_gradeButton->MoveAfterInTabOrder(checkButton);
    // The new button takes the index right after the check button, so if the check button is at 2,
    // the grade button goes in at 3.
    buttonRow->Insert(IndexOf(*buttonRow, checkButton) + 1, m_gradeButton, 0, wxEXPAND);

    // The result view opens under the dictation box, never over the script line.
    m_gradedView = new wxRichTextCtrl(m_panel, wxID_ANY, wxString(), wxDefaultPosition,
                                      wxSize(-1, 90), wxRE_MULTILINE | wxRE_READONLY);
    m_gradedView->SetMinSize(wxSize(-1, 90));
    m_gradedView->SetFont(m_decttext->GetFont());
    m_gradedView->SetMargins(6, 4);
    // Stays hidden until the first graded check; ShowGradedView shows it and lays the panel out
    // again.
    m_gradedView->Hide();
    m_gradedView->MoveAfterInTabOrder(m_decttext);
    m_sizerFrame->Insert(IndexOf(*m_sizerFrame, m_decttext) + 1, m_gradedView, 0, wxEXPAND);

    Bind(wxEVT_MENU, &MyFrame::OnGrade, this, ID_GRADE_MENU);
    Bind(wxEVT_BUTTON, &MyFrame::OnGrade, this, ID_GRADE_BUTTON);
    // Enter in the dictation box grades as well, and OnGrade tells this case apart by its event
    // type.
    m_decttext->Bind(wxEVT_TEXT_ENTER, &MyFrame::OnGrade, this);
    Bind(wxEVT_MENU, &MyFrame::OnHint, this, ID_HINT);
    Bind(wxEVT_MENU, &MyFrame::OnRecordDialog, this, ID_RECORD_DIALOG);
    Bind(wxEVT_MENU, &MyFrame::OnUndoPass, this, ID_UNDO_PASS);
    // The char hook sees keys before the focused control; OnGradingKey passes on every key except
    // Escape while the view is shown.
    Bind(wxEVT_CHAR_HOOK, &MyFrame::OnGradingKey, this);

    const wxString database =
        wxFileName(SettingsFile::DataFolder(), "history.sqlite").GetFullPath();
    // Store work runs through Post on the recorder's thread, off the window's thread.
    m_history =
        std::make_unique<HistoryRecorder>(std::make_unique<HistoryStore>(database.utf8_string()));
}

// --- the lesson's record in the status bar ---

void MyFrame::ShowLessonRecord(const LessonKey& key, const std::optional<LessonRecord>& record,
                               const std::string& problem, std::optional<double> checked)
{
    LogProblem(problem);
    // The user may have moved to another lesson while the worker ran. A record for a lesson that
    // is no longer current is dropped, but its problem has already been logged.
    if (!(m_lesson.Key() == key))
        return;
    // With last 80, best 95 and 3 attempts the status reads "最新 80 %・最高 95 %・3 回". A record with
    // no attempts and no fresh check says that nothing is recorded. Only a fresh score shows just
    // the latest, and with neither the empty text clears the segment.
    wxString status;
    if (record && record->attempts > 0)
        status = U8("最新 ") + Percent(record->lastScore) + U8("・最高 ") +
                 Percent(record->bestScore) + wxString::Format(U8("・%d 回"), record->attempts);
    else if (record && !checked)
        status = U8("採点の記録なし");
    else if (checked)
        status = U8("最新 ") + Percent(*checked);
    SetStatusSegment(StatusSegments::Score, status);
}

void MyFrame::RefreshLessonRecord(const LessonKey& key, const std::optional<Attempt>& attempt)
{
    MyFrame* target = this;
    // Everything is captured by value because the lambda runs later on the history thread.
    m_history->Post([target, key, attempt](HistoryStore& store) {
        // The attempt is recorded before the read, so the record that is read back already counts
        // it.
        if (attempt)
            store.Record(*attempt);
        std::optional<LessonRecord> record = store.Lesson(key.folder, key.name, kDictation);
        const std::string problem = store.TakeProblem();
        // Carries the fresh score, so the status can still show it when no record is read.
        std::optional<double> checked;
        if (attempt)
            checked = attempt->score;
        // The frame outlives this call: it ends the record's thread before it goes.
        target->CallAfter([target, key, record, problem, checked] {
            target->ShowLessonRecord(key, record, problem, checked);
        });
    });
}

void MyFrame::RelayoutGradedView()
{
    m_panel->Layout();
    // The lower canvas is redrawn only when no analysis run may be writing the working memory it
    // draws from.
    if (IsRecordingReady() && !IsAnalysisRunning())
        m_canvasPanel->RedrawDisplayIfResized();
}

// --- the graded check ---

void MyFrame::OnGrade(wxCommandEvent& event)
{
    // Enter pressed in an empty box is taken as a slip of the key, not an answer.
    if (event.GetEventType() == wxEVT_TEXT_ENTER &&
        m_decttext->GetValue().Strip(wxString::both).empty()) {
        // Only Enter is refused on an empty box; the button and the menu still go on to grade.
        wxLogMessage("%s", U8("書き取りの欄が空なので、採点するものがありません。"));
        return;
    }
    RunGradedCheck();
}

void MyFrame::RunGradedCheck()
{
    const std::optional<LessonKey> key = m_lesson.Key();
    if (!key) {
        wxLogMessage("%s", U8("採点するレッスンがありません。"));
        return;
    }
    const std::string typed = m_decttext->GetValue().utf8_string();
    GradedResult result = GradeDictation(m_scriptText.utf8_string(), typed);
    // A script with no words gives nothing to score against, so nothing is kept, shown or
    // recorded.
    if (result.scriptWords == 0) {
        wxLogMessage("%s", U8("このレッスンにはスクリプトがないので、採点できません。"));
        return;
    }
    // From here on the result is read through m_grading, since it has been moved into the session.
    m_grading.Keep(std::move(result));
    ShowGradedView();

    Attempt attempt;
    attempt.lessonFolder = key->folder;
    attempt.lessonName = key->name;
    attempt.checkedAt = IsoUtcNow();
    attempt.kind = kDictation;
    attempt.score = m_grading.Result()->score;
    attempt.typed = typed;
    attempt.detail = GradedDetailJson(*m_grading.Result());
    // The status bar updates later, once the worker has stored the attempt and read the record
    // back.
    RefreshLessonRecord(*key, attempt);
    RefreshReviewCount();
}

void MyFrame::ShowGradedView()
{
    // The contents are rewritten on every call, but the panel is laid out again only when the view
    // first appears.
    WriteGradedResult(*m_gradedView, *m_grading.Result(), m_grading.Hints());
    if (!m_gradedView->IsShown()) {
        m_gradedView->Show();
        RelayoutGradedView();
    }
}

void MyFrame::CloseGradedView()
{
    // Closing a hidden view does nothing, so a lesson change does not cause a needless relayout.
    if (!m_gradedView->IsShown())
        return;
    m_gradedView->Hide();
    RelayoutGradedView();
}

void MyFrame::OnGradingKey(wxKeyEvent& event)
{
    if (event.GetKeyCode() == WXK_ESCAPE && m_gradedView->IsShown()) {
        CloseGradedView();
        return;
    }
    event.Skip();
}

void MyFrame::OnHint(wxCommandEvent&)
{
    // Before any check there is nothing to show. When all hints are already shown, the view is
    // still redrawn after the message.
    switch (m_grading.AskHint()) {
    case GradingSession::Hint::NoCheck:
        wxLogMessage("%s", U8("ヒントは採点のあとで出せます。"));
        return;
    case GradingSession::Hint::AllShown:
        wxLogMessage("%s", U8("抜けている単語は、もうすべて見えています。"));
        break;
    case GradingSession::Hint::OneMore:
        break;
    }
    ShowGradedView();
}

void MyFrame::GradingLessonChanged()
{
    // The status is cleared at once, so the old lesson's score does not stay while the new record
    // loads.
    m_grading.Forget();
    CloseGradedView();
    SetStatusSegment(StatusSegments::Score, wxString());
    if (const std::optional<LessonKey> key = m_lesson.Key())
        RefreshLessonRecord(*key, std::nullopt);
}

// --- the practice record ---

void MyFrame::OnRecordDialog(wxCommandEvent&)
{
    if (m_lessonFolder.empty()) {
        wxLogMessage("%s", U8("フォルダを選ぶと、そのフォルダの記録が見られます。"));
        return;
    }
    const std::string folder = FolderKey(m_lessonFolder);
    // The dialog opens at once; its rows are read off this thread.
    RecordDialog dialog(this, RecordDialog::RecordExporter(*m_history, *this, folder));
    dialog.LoadPages(*m_history, *this, folder, kDictation);
    dialog.LoadDueDates(*m_history, *this, folder, ReviewScheduler());
    dialog.SetLessonsExporter(
        [this](const std::vector<std::string>& lessons) { AskAndExportToAnki(lessons); });
    // Only OK opens the lesson chosen in the dialog.
    if (dialog.ShowModal() == wxID_OK)
        OpenLessonNamed(dialog.ChosenLesson());
}

bool MyFrame::OpenLessonNamed(const wxString& name)
{
    // A negative index means the name is not in the current lesson list.
    const int index = m_lesson.Find(name);
    if (index < 0) {
        wxLogMessage(U8("%s はこのフォルダにありません。"), name);
        return false;
    }
    // SelectLesson refuses while a recording is loading, and then the lesson is neither focused
    // nor played.
    if (!SelectLesson(index))
        return false;
    m_decttext->SetFocus();
    PlayNewLesson();
    return true;
}

// --- undoing a pass ---

void MyFrame::OnUndoPass(wxCommandEvent&)
{
    if (m_lessonFolder.empty()) {
        wxLogMessage("%s", U8("合格を取り消せるレッスンがありません。"));
        return;
    }
    // The list it rebuilds would no longer match the lesson being loaded.
    if (RefuseWhileLoading())
        return;
    // Playback is stopped before any lesson files are moved.
    wxCommandEvent none;
    OnStop(none);
    UnpassOutcome outcome;
    {
        wxLogNull quiet; // each failure is told below, in one line
        outcome = LessonFolder(m_lessonFolder).UndoLastPass();
    }
    // The message text and the lesson lookup below both use the stem's last path part.
    const wxString name = wxFileName(outcome.stem).GetFullName();
    // Each failure returns and leaves the list unchanged. Only the two restored cases go on to
    // re-read the folder and open the restored lesson.
    switch (outcome.result) {
    case UnpassResult::NothingPassed:
        wxLogMessage("%s", U8("合格を取り消せるレッスンがありません。"));
        return;
    case UnpassResult::NameClash:
        wxLogMessage(U8("%s と同じ名前のファイルがフォルダにあるので、合格を取り消しません。"),
                     name);
        return;
    case UnpassResult::CopyFailed:
        wxLogMessage(U8("%s をフォルダに写せませんでした。レッスンは passed に残っています。"),
                     name);
        return;
    case UnpassResult::DeleteFailed:
        wxLogMessage(U8("passed の %s を消せないので、合格を取り消しませんでした。"), name);
        return;
    case UnpassResult::RestoredLeftWav:
        wxLogMessage(U8("%s の合格を取り消しました。passed に残った %s.wav は消せませんでした。"),
                     name, name);
        break;
    case UnpassResult::Restored:
        wxLogMessage(U8("%s の合格を取り消しました。"), name);
        break;
    }
    // The folder is read again first, so that OpenLessonNamed can find the restored name.
    RebuildLessonList();
    OpenLessonNamed(name);
}

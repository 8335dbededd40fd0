#include "MyFrame.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>

#include <wx/choice.h>
#include <wx/dir.h>
#include <wx/dirdlg.h>
#include <wx/filefn.h>
#include <wx/filename.h>
#include <wx/log.h>
#include <wx/textctrl.h>

#include "CWavPara.h"
#include "DictationCheck.h"
#include "LessonFolder.h"
#include "LessonText.h"
#include "WxText.h"

namespace
{

const int kRandomMax = 32767;

// How long opening a folder waits for its listing before it lets the window
// go on and fills the list when the listing is ready. A folder of a few
// hundred lessons is listed within it, so it opens at once, as it always did.
constexpr std::chrono::milliseconds kListingWait{100};

// The lessons passing from the listing's thread to the window's: the window
// takes them while it waits, or, once it has stopped waiting, they are posted.
struct ListingHandoff {
    std::mutex mutex;
    std::condition_variable ready;
    std::optional<wxArrayString> lessons;
    bool posted = false; // the window stopped waiting: they come through its queue
};

// The modulo of the lesson order, taken on unsigned 32-bit numbers.
int WrapIndex(long long index, int count)
{
    return static_cast<int>(static_cast<std::uint32_t>(index) % static_cast<std::uint32_t>(count));
}

void ReplaceText(wxTextCtrl* control, const wxString& text)
{
    control->Clear();
    control->ChangeValue(text);
}

bool IsReadableFolder(const wxString& folder)
{
    const wxLogNull quiet;
    return wxDir::Exists(folder) && wxDir(folder).IsOpened();
}

} // namespace

// --- choosing the folder ---

void MyFrame::OnSelectFolder(wxCommandEvent&)
{
    if (m_lastFolder.empty())
        m_lastFolder = wxGetCwd();
    wxDirDialog dialog(this, "Select folder", m_lastFolder,
                       wxDD_DEFAULT_STYLE | wxDD_DIR_MUST_EXIST, wxDefaultPosition, wxDefaultSize,
                       "wxDirCtrl");
    if (dialog.ShowModal() != wxID_OK) {
        wxLogMessage("please select folder.");
        return;
    }
    OpenLessonFolder(dialog.GetPath());
}

void MyFrame::OpenLessonFolder(const wxString& folder)
{
    if (RefuseWhileLoading())
        return;
    // A folder that cannot be read leaves the current one, and the one kept
    // for the next start, as they are.
    if (!IsReadableFolder(folder)) {
        wxLogMessage(U8("フォルダ %s を開けません。"), folder);
        return;
    }
    ListFolderThen(folder, [this, folder](const wxArrayString& lessons) {
        // A recording may have started loading while the folder was listed.
        if (!RefuseWhileLoading())
            OpenListedFolder(folder, lessons, 0);
    });
}

bool MyFrame::ListFolderThen(const wxString& folder, std::function<void(const wxArrayString&)> then)
{
    if (RefuseWhileListing())
        return false;
    auto handoff = std::make_shared<ListingHandoff>();
    auto finish = [this, then = std::move(then)](const wxArrayString& lessons) {
        m_listing.reset(); // its thread has handed the lessons over and ends
        then(lessons);
    };
    m_listing =
        std::make_unique<LessonListing>(folder, [this, handoff, finish](wxArrayString lessons) {
            const std::lock_guard<std::mutex> lock(handoff->mutex);
            if (!handoff->posted) {
                handoff->lessons = std::move(lessons);
                handoff->ready.notify_one();
                return;
            }
            // The frame waits for this thread before it goes, so the call finds it.
            CallAfter([this, finish, lessons = std::move(lessons)] {
                if (!IsClosing())
                    finish(lessons);
            });
        });
    std::optional<wxArrayString> lessons;
    {
        std::unique_lock<std::mutex> lock(handoff->mutex);
        if (handoff->ready.wait_for(lock, kListingWait,
                                    [&] { return handoff->lessons.has_value(); }))
            lessons = std::move(handoff->lessons);
        else
            handoff->posted = true;
    }
    if (lessons)
        finish(*lessons);
    else
        wxLogMessage(U8("フォルダ %s のレッスンを一覧にしています。"), folder);
    return true;
}

bool MyFrame::RefuseWhileListing()
{
    if (!m_listing)
        return false;
    wxLogMessage("%s", U8("レッスンの一覧を作っています。少し待ってからもう一度どうぞ。"));
    return true;
}

void MyFrame::OpenListedFolder(const wxString& folder, const wxArrayString& lessons, int index)
{
    m_lessonFolder = folder;
    wxLogMessage("Selected path: %s", m_lessonFolder);
    m_lastFolder = m_lessonFolder;
    m_lessonList = lessons;
    if (m_lessonList.empty()) {
        wxLogMessage("not found, *.ScrTrn file");
        SaveSettings();
        return;
    }
    if (SelectLesson(index)) {
        m_decttext->SetFocus();
        PlayNewLesson();
    }
}

void MyFrame::RebuildLessonList()
{
    m_lessonList = LessonFolder(m_lessonFolder).ListLessons();
}

// --- the current lesson ---

bool MyFrame::SelectLesson(int index)
{
    if (index < 0 || index >= m_lesson.Count() || RefuseWhileLoading())
        return false;
    wxCommandEvent none;
    OnStop(none);

    const CurrentLesson::TextRead text = m_lesson.Select(index);
    if (!text.read)
        wxLogMessage("script and trans file read failed.");
    if (text.lineCut)
        wxLogMessage("script and trans line longer than %d bytes, cut there.",
                     static_cast<int>(kLessonLineLimit));

    ReplaceText(m_memopostext, wxString::Format("%d / %d", index + 1, m_lesson.Count()));
    ReplaceText(m_waveNameCtrl, m_waveName);
    m_postext->Clear();
    m_decttext->Clear();
    LoadCurrentLesson();
    GradingLessonChanged();
    // Written after the new lesson is on the screen.
    SaveSettingsSoon();
    return true;
}

// --- navigation ---

namespace
{

enum class Step { Previous, Next };

// The index the previous or next command goes to; -1 when there is no lesson.
int StepIndex(Step step, bool random, int current, int count)
{
    if (count == 0)
        return -1;
    long long index = 0;
    if (random) {
        // Both directions draw the same way: the next value of the process's
        // random generator past the current lesson. The draw is kept to
        // 0 ... 32767 where the C library's generator reaches further.
        index = static_cast<long long>(std::rand() % (kRandomMax + 1)) + current;
    } else if (step == Step::Previous) {
        index = current - 1;
        if (index < 0)
            index += count;
    } else {
        index = current + 1;
    }
    return WrapIndex(index, count);
}

} // namespace

void MyFrame::OnPrevLesson(wxCommandEvent&)
{
    if (RefuseWhileListing())
        return;
    const int index = StepIndex(Step::Previous, m_seqOrRandChoice->GetSelection() == 1,
                                m_lessonIndex, m_lesson.Count());
    if (index >= 0 && SelectLesson(index))
        PlayNewLesson();
}

void MyFrame::OnNextLesson(wxCommandEvent&)
{
    if (RefuseWhileListing())
        return;
    const int index = StepIndex(Step::Next, m_seqOrRandChoice->GetSelection() == 1, m_lessonIndex,
                                m_lesson.Count());
    if (index >= 0 && SelectLesson(index))
        PlayNewLesson();
}

// --- search ---

void MyFrame::SearchLessons(bool forward)
{
    const wxString text = m_searchTextCtrl->GetValue();
    if (!text.empty() && RefuseWhileListing())
        return;
    if (m_lessonList.empty() || text.empty())
        return;
    const int found = FindLesson(m_lessonList, m_lessonIndex, text,
                                 forward ? SearchDirection::Forward : SearchDirection::Backward);
    if (found < 0) {
        wxLogMessage("not found.");
        return;
    }
    if (SelectLesson(found))
        PlayNewLesson();
}

void MyFrame::OnSearchBackward(wxCommandEvent&)
{
    SearchLessons(false);
}

void MyFrame::OnSearchForward(wxCommandEvent&)
{
    SearchLessons(true);
}

// --- passing ---

void MyFrame::OnPassed(wxCommandEvent&)
{
    if (RefuseWhileListing())
        return;
    if (!m_lesson.Has()) {
        wxLogMessage("not found, file index.");
        return;
    }
    // The recording being read is the one the move would take away.
    if (RefuseWhileLoading())
        return;
    wxCommandEvent none;
    OnStop(none);

    const wxString stem = m_lessonList[m_lessonIndex];
    const auto releaseRecording = [this] {
        if (m_wavePara)
            m_wavePara->Close();
    };
    // Logged before the copying, whose failures the system reports too.
    const auto reportPassedFolder = [](const PassOutcome& folder) {
        wxLogMessage(folder.passedDirExisted ? "always, exist dir for passed file."
                                             : "made dir for passed file.");
    };
    const PassOutcome outcome =
        LessonFolder(m_lessonFolder).PassLesson(stem, releaseRecording, reportPassedFolder);

    switch (outcome.result) {
    case PassResult::CannotMakeDir:
        wxLogMessage("Something wrong, Couldn't make dir for passed file.");
        return;
    case PassResult::NoName:
        wxLogMessage("Something wrong, Could not deciding dirbase.");
        return;
    case PassResult::DestinationExists:
        wxLogMessage("exist same name file in passed dir, please check this.");
        return;
    case PassResult::CopyFailed:
    case PassResult::DeleteFailed:
        wxLogMessage("file move failed, please check this.");
        // The recording was closed for the move that did not happen: open it again.
        if (outcome.recordingReleased)
            LoadCurrentLesson();
        return;
    case PassResult::PassedLeftWav:
        wxLogMessage("could not delete %s; the lesson is in passed.", stem + ".wav");
        break;
    case PassResult::Passed:
        break;
    }

    // Only the passed lesson has left the folder: the list loses its entry
    // rather than the folder being read again, which in a folder of many
    // other files would take seconds.
    if (!m_lesson.DropCurrent()) {
        wxLogMessage("not found, *.ScrTrn file");
        return;
    }
    if (SelectLesson(m_lessonIndex)) {
        m_decttext->SetFocus();
        PlayNewLesson();
        wxLogMessage("You passed.");
    }
}

// --- script, translation and dictation check ---

void MyFrame::OnShowScript(wxCommandEvent&)
{
    m_scriptShown = true;
    ProcShowScript();
}

void MyFrame::OnShowTranslation(wxCommandEvent&)
{
    m_scriptShown = true;
    ProcShowTranslation();
}

void MyFrame::OnHideScript(wxCommandEvent&)
{
    m_scriptShown = false;
    ProcHideScript();
}

namespace
{

// The script line is a single-line control: a line end would show as a
// symbol there, so the text is shown without it.
void ShowLine(wxTextCtrl* line, const wxString& text)
{
    wxString shown(text);
    if (shown.EndsWith("\n"))
        shown.RemoveLast();
    ReplaceText(line, shown);
    line->Refresh(true);
    line->Update();
}

} // namespace

void MyFrame::ProcShowScript()
{
    ShowLine(m_postext, m_scriptText);
}

void MyFrame::ProcShowTranslation()
{
    ShowLine(m_postext, m_translationText);
}

void MyFrame::ProcHideScript()
{
    ShowLine(m_postext, wxString());
}

void MyFrame::ProcDictationCheck()
{
    CheckDictation();
}

void MyFrame::OnCheckDictation(wxCommandEvent&)
{
    CheckDictation();
}

void MyFrame::CheckDictation()
{
    const std::optional<wxString> result = CheckDictationText(m_scriptText, m_decttext->GetValue());
    if (!result)
        return;
    ReplaceText(m_postext, *result);
    m_scriptShown = false;
}

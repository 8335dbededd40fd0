// What the program keeps between runs in the settings file: the lesson folder
// and lesson, the order and practice-mode choices, the window's size and place.
#include "MyFrame.h"

#include <wx/choice.h>
#include <wx/display.h>
#include <wx/filename.h>
#include <wx/log.h>

#include "ExampleLessons.h"
#include "InstallPaths.h"
#include "LessonFolder.h"
#include "SettingsFile.h"
#include "WxText.h"

namespace
{

const char kFolderKey[] = "/Lessons/Folder";
const char kLessonKey[] = "/Lessons/Lesson"; // file name without extension
const char kOrderKey[] = "/Lessons/Order";
const char kModeKey[] = "/Practice/Mode";
const char kXKey[] = "/Window/X";
const char kYKey[] = "/Window/Y";
const char kWidthKey[] = "/Window/Width";
const char kHeightKey[] = "/Window/Height";
const char kMaximizedKey[] = "/Window/Maximized";
// The size inside the window manager's frame. The outer size above is kept
// for older files; a start restores the inner one, since the frame's border
// and title bar are not known yet when the window is sized, and an outer size
// taken as inner would grow the window by them at every start.
const char kClientWidthKey[] = "/Window/ClientWidth";
const char kClientHeightKey[] = "/Window/ClientHeight";

// A saved selection that the choice does not have (a hand-edited file) is
// left at the default.
void SelectSaved(wxChoice& choice, long saved)
{
    if (saved >= 0 && saved < static_cast<long>(choice.GetCount()))
        choice.SetSelection(static_cast<int>(saved));
}

} // namespace

void MyFrame::ApplySavedWindowSettings()
{
    SelectSaved(*m_seqOrRandChoice, m_settings->ReadLong(kOrderKey, 0));
    SelectSaved(*m_hearingOrDictChoice, m_settings->ReadLong(kModeKey, 0));

    const long clientWidth = m_settings->ReadLong(kClientWidthKey, -1);
    const long clientHeight = m_settings->ReadLong(kClientHeightKey, -1);
    const long width = m_settings->ReadLong(kWidthKey, -1);
    const long height = m_settings->ReadLong(kHeightKey, -1);
    if (clientWidth > 0 && clientHeight > 0) {
        wxSize size(static_cast<int>(clientWidth), static_cast<int>(clientHeight));
        size.IncTo(WindowToClientSize(GetMinSize()));
        SetClientSize(size);
    } else if (width > 0 && height > 0) {
        wxSize size(static_cast<int>(width), static_cast<int>(height));
        size.IncTo(GetMinSize());
        SetSize(size);
    }
    const long x = m_settings->ReadLong(kXKey, wxDefaultCoord);
    const long y = m_settings->ReadLong(kYKey, wxDefaultCoord);
    // Only where the title bar lands on a screen there is now: a display that
    // has gone would leave the window out of reach.
    const wxPoint titleBar(static_cast<int>(x) + 40, static_cast<int>(y) + 10);
    if (x != wxDefaultCoord && y != wxDefaultCoord &&
        wxDisplay::GetFromPoint(titleBar) != wxNOT_FOUND) {
        // A window manager may still be placing a window that has just been
        // shown, and then puts it where it likes over the move; shown again,
        // the window comes up where it asks to be.
        const bool shown = IsShown();
        if (shown)
            Hide();
        Move(static_cast<int>(x), static_cast<int>(y));
        if (shown)
            Show();
    }
    if (m_settings->ReadLong(kMaximizedKey, 0) != 0)
        Maximize();
}

void MyFrame::RestoreLastSession()
{
    ApplySavedWindowSettings();
    const wxString folder = m_settings->ReadString(kFolderKey, wxString());
    if (folder.empty())
        return; // the first run
    if (!wxFileName::DirExists(folder)) {
        wxLogMessage(U8("前回のフォルダ %s が見つからないため、フォルダを開かずに始めます。"),
                     folder);
        return;
    }
    ListFolderThen(folder, [this, folder](const wxArrayString& lessons) {
        const wxString lesson = m_settings->ReadString(kLessonKey, wxString());
        // A folder that had no lessons opens as it did then.
        const int index = lesson.empty() ? 0 : IndexOfLessonNamed(lessons, lesson);
        if (index < 0) {
            wxLogMessage(
                U8("前回のレッスン %s がフォルダ %s にないため、フォルダを開かずに始めます。"),
                lesson, folder);
            return;
        }
        OpenListedFolder(folder, lessons, index);
    });
}

void MyFrame::OpenExamplesAtFirstStart()
{
    ApplySavedWindowSettings();
    const ExampleCopy copy = CopyExampleLessons(InstallPaths::ForThisProgram().ExampleLessons(),
                                                SettingsFile::DataFolder());
    const wxString ownLessons =
        U8("自分の録音や動画は「ファイル」>「取り込み…」でレッスンにできます。"
           "レッスンのフォルダは「フォルダ」(Alt+R) で開きます。");
    if (copy.folder.empty()) {
        wxLogMessage("%s", copy.problem);
        wxLogMessage("%s", ownLessons);
        return;
    }
    wxLogMessage(copy.made ? U8("例のレッスンを %s にコピーしました。ここで練習できます。")
                           : U8("例のレッスンは %s にあります。"),
                 copy.folder);
    wxLogMessage("%s", ownLessons);
    OpenLessonFolder(copy.folder);
}

void MyFrame::OpenAtStart(const CommandLine::StartTarget& target)
{
    using Kind = CommandLine::StartTarget::Kind;
    switch (target.kind) {
    case Kind::Nothing:
        if (m_settings->ReadString(kFolderKey, wxString()).empty())
            OpenExamplesAtFirstStart();
        else
            RestoreLastSession();
        return;
    case Kind::Folder:
        OpenLessonFolder(target.folder);
        return;
    case Kind::Lesson: {
        if (RefuseWhileLoading())
            return;
        const wxArrayString lessons = LessonFolder(target.folder).ListLessons();
        const int index = IndexOfLessonNamed(lessons, target.lesson);
        OpenListedFolder(target.folder, lessons, index < 0 ? 0 : index);
        return;
    }
    case Kind::Import:
        // Once the window is up: the import asks its questions in dialogs.
        CallAfter([this, file = target.file] { ImportRecordingFile(file); });
        return;
    }
}

void MyFrame::WriteSessionSettings()
{
    if (!m_lessonFolder.empty()) {
        m_settings->WriteString(kFolderKey, m_lessonFolder);
        m_settings->WriteString(kLessonKey, m_lesson.Name());
    }
    m_settings->WriteLong(kOrderKey, m_seqOrRandChoice->GetSelection());
    m_settings->WriteLong(kModeKey, m_hearingOrDictChoice->GetSelection());
}

void MyFrame::WriteWindowGeometry()
{
    if (IsIconized())
        return;
    m_settings->WriteLong(kMaximizedKey, IsMaximized() ? 1 : 0);
    // A maximised window keeps the size it had before, for when it is restored.
    if (IsMaximized())
        return;
    const wxRect rect = GetRect();
    m_settings->WriteLong(kXKey, rect.x);
    m_settings->WriteLong(kYKey, rect.y);
    m_settings->WriteLong(kWidthKey, rect.width);
    m_settings->WriteLong(kHeightKey, rect.height);
    const wxSize client = GetClientSize();
    m_settings->WriteLong(kClientWidthKey, client.x);
    m_settings->WriteLong(kClientHeightKey, client.y);
}

void MyFrame::OnCloseWindow(wxCloseEvent& event)
{
    WriteWindowGeometry();
    SaveSettings();
    event.Skip(); // the frame's own handling closes it
}

void MyFrame::OnChoiceChanged(wxCommandEvent& event)
{
    event.Skip();
    SaveSettings();
}

#include "MyFrame.h"

#include <initializer_list>

#include <wx/log.h>
#include <wx/menu.h>

#include "CommandIds.h"
#include "Settings.h"

namespace
{

struct PracticeItem {
    int id;
    const char* label;       // UTF-8
    const char* accelerator; // as wx writes it, e.g. "Alt+Right"; empty for none
    const char* help;        // UTF-8, shown in status field 0
};

wxMenu* MakeMenu(std::initializer_list<PracticeItem> items)
{
    auto* menu = new wxMenu; // owned by the menu bar
    for (const PracticeItem& item : items) {
        if (item.id == wxID_SEPARATOR) {
            menu->AppendSeparator();
            continue;
        }
        wxString text = wxString::FromUTF8(item.label);
        if (item.accelerator[0] != '\0')
            text += "\t" + wxString(item.accelerator);
        menu->Append(item.id, text, wxString::FromUTF8(item.help));
    }
    return menu;
}

} // namespace

// The practice commands. Their keys must work while the learner types in the
// dictation box, so none is a key that text editing or an input method uses.
wxMenu* MyFrame::CreatePracticeMenu()
{
    return MakeMenu({
        // Graded dictation, the practice record, undoing a pass.
        {ID_GRADE_MENU, "採点", "Ctrl+G", "書き取りを採点する"},
        {ID_HINT, "ヒント", "Ctrl+H", "抜けている単語を一文字ずつ見せる"},
        {ID_RECORD_DIALOG, "記録…", "", "このフォルダの採点の記録"},
        {ID_UNDO_PASS, "合格を取り消す", "Ctrl+Shift+Z",
         "最後に合格したレッスンを passed から戻す"},
    });
}

void MyFrame::SetStatusSegment(StatusSegments::Slot slot, const wxString& text)
{
    if (m_statusSegments.Set(slot, text))
        SetStatusText(m_statusSegments.Text(), 0);
}

void MyFrame::SaveSettings()
{
    WriteSessionSettings();
    if (!m_settings->Flush())
        wxLogMessage("%s", m_settings->TakeProblem());
}

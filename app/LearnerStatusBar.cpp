#include "LearnerStatusBar.h"

#include <algorithm>

#include <wx/control.h>
#include <wx/dc.h>
#include <wx/tokenzr.h>

namespace
{

// The generic bar's room between a field's text and its edge, on each side.
constexpr int kTextMargin = 2;
// What a field takes beyond its text's width: both margins, both borders of
// the field and a little air.
constexpr int kFieldSlack = 4 * kTextMargin + 4;

} // namespace

LearnerStatusBar::LearnerStatusBar(wxWindow* parent)
    : wxStatusBar(parent, wxID_ANY, wxSTB_DEFAULT_STYLE | wxFULL_REPAINT_ON_RESIZE)
{
    SetFieldsCount(2);
    SetMinHeight(2 * GetCharHeight() + 2 * kTextMargin);
    Bind(wxEVT_SIZE, &LearnerStatusBar::OnSize, this);
    FitFields();
}

int LearnerStatusBar::NeededWidth(const wxString& text) const
{
    int widest = 0;
    for (const wxString& line : wxSplit(text, '\n', '\0'))
        widest = std::max(widest, GetTextExtent(line).x);
    return widest > 0 ? widest + kFieldSlack : 0;
}

void LearnerStatusBar::DoUpdateStatusText(int number)
{
    if (number == 0) {
        const int needed = NeededWidth(GetStatusText(0));
        if (needed > m_learnerWidth) {
            m_learnerWidth = needed;
            FitFields();
        }
    }
    // Drawn with the window's next paint. The toolkit's own update paints the
    // whole window at once on every change of text, so a command that sets the
    // text midway (a lesson change, each step of the play cursor) painted
    // everything it had changed so far a second time.
    wxRect field;
    if (GetFieldRect(number, field))
        Refresh(true, &field);
}

void LearnerStatusBar::OnSize(wxSizeEvent& event)
{
    event.Skip();
    FitFields();
}

void LearnerStatusBar::FitFields()
{
    const int width = GetClientSize().x;
    const int learner = std::min(std::max(m_learnerWidth, width / 2), width);
    const int widths[] = {learner, -1};
    if (GetStatusWidth(0) != learner)
        SetStatusWidths(2, widths);
}

namespace
{

// A single line too wide for `room` broken at its last space that leaves the
// first part fitting; otherwise the text's own lines.
wxArrayString FieldLines(const wxString& text, const wxDC& dc, int room)
{
    wxArrayString lines = wxSplit(text, '\n', '\0');
    if (lines.size() != 1 || dc.GetTextExtent(text).x <= room)
        return lines;
    for (size_t at = text.rfind(' '); at != wxString::npos && at > 0;
         at = text.rfind(' ', at - 1)) {
        if (dc.GetTextExtent(text.Left(at)).x <= room) {
            lines[0] = text.Left(at);
            lines.push_back(text.Mid(at + 1));
            break;
        }
    }
    return lines;
}

} // namespace

// A field of more than one line, or a line too wide for the field, is drawn
// line under line, the block centred in the field's height; a line that is
// still too wide is cut short with "…" and the field's whole text becomes
// its tooltip.
void LearnerStatusBar::DrawFieldText(wxDC& dc, const wxRect& rect, int i, int textHeight)
{
    const wxString text = GetStatusText(i);
    int room = rect.width - 2 * kTextMargin;
    if (i == GetFieldsCount() - 1 && ShowsSizeGrip())
        room -= GetSizeGripRect().width;
    const wxArrayString lines = FieldLines(text, dc, room);
    if (lines.size() < 2) {
        wxStatusBar::DrawFieldText(dc, rect, i, textHeight);
        return;
    }
    const int lineHeight = dc.GetCharHeight();
    int y = rect.y + (rect.height - lineHeight * static_cast<int>(lines.size())) / 2;
    bool cut = false;
    for (const wxString& line : lines) {
        const wxString shown = wxControl::Ellipsize(line, dc, wxELLIPSIZE_END, room);
        cut = cut || shown != line;
        dc.DrawText(shown, rect.x + kTextMargin, y);
        y += lineHeight;
    }
    m_panes[i].SetIsEllipsized(cut);
}

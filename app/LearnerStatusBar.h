#pragma once

#include <wx/statusbr.h>

// The frame's status bar: two fields, two lines high. Field 0 holds the
// learner's pieces (StatusSegments, one or two lines) or a menu's help text
// and takes the width its widest text so far has needed, and at least half
// of the bar; field 1 holds the maker's line in the width left over, cut
// short with "…" (its whole text then shown as the tooltip) where that is
// too narrow for it.
class LearnerStatusBar : public wxStatusBar
{
public:
    explicit LearnerStatusBar(wxWindow* parent);

    // The width field 0 needs to show `text` (lines separated by '\n') whole.
    int NeededWidth(const wxString& text) const;

protected:
    void DoUpdateStatusText(int number) override;
    void DrawFieldText(wxDC& dc, const wxRect& rect, int i, int textHeight) override;

private:
    void OnSize(wxSizeEvent& event);
    void FitFields();

    int m_learnerWidth = 0;
};

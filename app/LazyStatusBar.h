#pragma once

#include <wx/statusbr.h>

// A status bar whose new text is drawn with the window's next paint. The
// toolkit's own one paints the whole window at once on every change of text,
// so a command that sets the text midway (a lesson change, each step of the
// play cursor) painted everything it had changed so far a second time.
class LazyStatusBar : public wxStatusBar
{
public:
    LazyStatusBar(wxWindow* parent, long style) : wxStatusBar(parent, wxID_ANY, style) {}

protected:
    void DoUpdateStatusText(int number) override
    {
        wxRect field;
        if (GetFieldRect(number, field))
            Refresh(true, &field);
    }
};

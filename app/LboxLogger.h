#pragma once

#include <wx/log.h>

class wxListBox;

// The active log target while the main frame lives: every message becomes one
// line "HH:MM:SS: text" at the end of the log list, scrolled into view. Trace
// messages go to the target that was active before, never into the list.
class LboxLogger : public wxLog
{
public:
    LboxLogger(wxListBox* listBox, wxLog* previous);
    ~LboxLogger() override;

    wxLog* GetPrevious() const { return m_previous; }

protected:
    void DoLogRecord(wxLogLevel level, const wxString& msg, const wxLogRecordInfo& info) override;
    void DoLogText(const wxString& msg) override;

private:
    wxListBox* m_listBox; // not owned
    wxLog* m_previous;    // not owned
};

#pragma once

#include <vector>

#include <wx/log.h>

// Keeps the messages logged while it is the active target (without a frame
// they would go to stderr or to message boxes).
class CapturedLog : public wxLog
{
public:
    CapturedLog() : m_previous(wxLog::SetActiveTarget(this)) {}
    ~CapturedLog() override { wxLog::SetActiveTarget(m_previous); }
    CapturedLog(const CapturedLog&) = delete;
    CapturedLog& operator=(const CapturedLog&) = delete;

    std::vector<wxString> messages;

protected:
    void DoLogTextAtLevel(wxLogLevel, const wxString& text) override { messages.push_back(text); }

private:
    wxLog* m_previous;
};

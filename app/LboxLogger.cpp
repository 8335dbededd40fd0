#include "LboxLogger.h"

#include <wx/datetime.h>
#include <wx/listbox.h>

LboxLogger::LboxLogger(wxListBox* listBox, wxLog* previous)
    : m_listBox(listBox), m_previous(previous)
{
}

LboxLogger::~LboxLogger()
{
    if (wxLog::GetActiveTarget() == this)
        wxLog::SetActiveTarget(m_previous);
}

void LboxLogger::DoLogRecord(wxLogLevel level, const wxString& msg, const wxLogRecordInfo& info)
{
    switch (level) {
    case wxLOG_Trace:
        if (m_previous)
            m_previous->LogRecord(level, msg, info);
        return;
    case wxLOG_Debug:
        return;
    case wxLOG_Info:
        if (GetVerbose())
            LogText(msg);
        return;
    case wxLOG_Error:
        LogText("Error: " + msg);
        return;
    case wxLOG_Warning:
        LogText("Warning: " + msg);
        return;
    case wxLOG_FatalError:
        // The framework aborts after a fatal error; write it where it can be seen.
        LogText("Fatal error: " + msg);
        LogText("Program aborted.");
        return;
    default:
        LogText(msg);
        return;
    }
}

void LboxLogger::DoLogText(const wxString& msg)
{
    // The framework hands messages of other threads over to the main thread
    // before they get here; the list box is touched on the main thread only.
    const wxString line = wxDateTime::Now().Format("%H:%M:%S") + ": " + msg;
    const int index = m_listBox->Append(line);
    m_listBox->SetFirstItem(index);
}

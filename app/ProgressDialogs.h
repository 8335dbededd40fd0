#pragma once

#include <wx/string.h>

class wxProgressDialog;
class wxWindow;

// The frame's progress dialogs (the analysis run's and the import's): made,
// updated and closed here. A dialog's update dispatches events, and with them
// the run's next report may arrive while the update has not returned; the
// handler of that report asks IsUpdating() and drops or defers it. The mark is
// one for every dialog, since either update may let any report through.
class ProgressDialogs
{
public:
    // Makes an application-modal dialog in `slot` (replacing the one there)
    // with a Cancel button and the given extra wxPD_ flags.
    static void Open(wxProgressDialog*& slot, const wxString& title, const wxString& message,
                     int maximum, wxWindow* parent, int flags);
    // Closes the dialog in `slot`, if any.
    static void Close(wxProgressDialog*& slot);

    // True while an update is being made.
    bool IsUpdating() const { return m_updating; }
    // Shows `value` (and `message` when not empty) on `dialog`; false when the
    // learner has pressed Cancel.
    bool Update(wxProgressDialog& dialog, int value, const wxString& message = wxEmptyString);

private:
    bool m_updating = false;
};

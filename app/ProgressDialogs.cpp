/*
 * Opens, updates and closes dialogs through a caller-owned pointer slot, and marks each update so
 * reentrant reports can see IsUpdating().
 */
#include "ProgressDialogs.h"

#include <utility>

#include <wx/progdlg.h>

#include "UpdateMark.h"

void ProgressDialogs::Open(wxProgressDialog*& slot, const wxString& title, const wxString& message,
                           int maximum, wxWindow* parent, int flags)
{
    Close(slot);
    slot = new wxProgressDialog(title, message, maximum, parent,
                                wxPD_CAN_ABORT | wxPD_APP_MODAL | flags);
}

void ProgressDialogs::Close(wxProgressDialog*& slot)
{
    // The slot is nulled before deletion, so closing twice is harmless.
    delete std::exchange(slot, nullptr);
}

bool ProgressDialogs::Update(wxProgressDialog& dialog, int value, const wxString& message)
{
    const UpdateMark mark(m_updating);
    return dialog.Update(value, message);
}

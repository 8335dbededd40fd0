/*
 * Finds the menu-bar item whose accelerator a key event matches and sends that item's command to
 * the frame, as a click would. AcceleratorFlags turns the event's modifiers into accelerator
 * flags. SameKey compares key codes. FindAccelerated searches a menu and its submenus depth first.
 * SendMenuAccelerator walks the enabled top menus in order, and the first match ends the search.
 */
#include "MenuKeys.h"

#include <memory>

#include <wx/accel.h>
#include <wx/event.h>
#include <wx/frame.h>
#include <wx/menu.h>

namespace
{

// wx's own flags of the key's modifiers, as accelerators write them.
int AcceleratorFlags(const wxKeyEvent& key)
{
    int flags = wxACCEL_NORMAL;
    if (key.ControlDown())
        flags |= wxACCEL_CTRL;
    if (key.AltDown())
        flags |= wxACCEL_ALT;
    if (key.ShiftDown())
        flags |= wxACCEL_SHIFT;
    return flags;
}

// Letters match in either case, and a keypad digit in `a` matches the plain digit in `b`, so Ctrl
// with keypad 1 runs an item written Ctrl+1.
bool SameKey(int a, int b)
{
    return wxToupper(a) == wxToupper(b) ||
           (a >= WXK_NUMPAD0 && a <= WXK_NUMPAD9 && b == '0' + (a - WXK_NUMPAD0));
}

wxMenuItem* FindAccelerated(const wxMenu& menu, int flags, int code)
{
    for (wxMenuItem* item : menu.GetMenuItems()) {
        if (item->IsSubMenu()) {
            if (wxMenuItem* found = FindAccelerated(*item->GetSubMenu(), flags, code))
                return found;
            continue;
        }
        // GetAccel hands back a new entry that the caller owns, so unique_ptr frees it on every
        // path.
        const std::unique_ptr<wxAcceleratorEntry> accel(item->GetAccel());
        if (accel && accel->GetFlags() == flags && SameKey(code, accel->GetKeyCode()))
            return item;
    }
    return nullptr;
}

} // namespace

bool SendMenuAccelerator(wxFrame& frame, const wxKeyEvent& key)
{
    wxMenuBar* bar = frame.GetMenuBar();
    if (!bar)
        return false;
    const int flags = AcceleratorFlags(key);
    const int code = key.GetKeyCode();
    // Plain keys are text; only keys with Ctrl or Alt, and function keys, can
    // be a menu's.
    const bool functionKey = code >= WXK_F1 && code <= WXK_F24;
    if ((flags & (wxACCEL_CTRL | wxACCEL_ALT)) == 0 && !functionKey)
        return false;
    for (size_t i = 0; i < bar->GetMenuCount(); ++i) {
        if (!bar->IsEnabledTop(i))
            continue;
        wxMenuItem* item = FindAccelerated(*bar->GetMenu(i), flags, code);
        if (!item)
            continue;
        if (!item->IsEnabled())
            return true; // the key is the menu's, and does nothing now
        // A check item toggles and a radio item becomes checked; the event then carries the new
        // state in its int, as a click's would.
        if (item->IsCheckable())
            item->Check(item->IsRadio() || !item->IsChecked());
        wxCommandEvent command(wxEVT_MENU, item->GetId());
        command.SetEventObject(item->GetMenu());
        command.SetInt(item->IsCheckable() && item->IsChecked() ? 1 : 0);
        frame.GetEventHandler()->ProcessEvent(command);
        return true;
    }
    return false;
}

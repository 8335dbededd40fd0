#pragma once

#include <initializer_list>

#include <wx/defs.h>

class wxMenu;

// One row of a menu as the program's menus are written: every menu of the
// menu bar is a table of these.
struct MenuItem {
    int id;                  // wxID_SEPARATOR: a separator (the texts are ignored)
    const char* label;       // UTF-8, with its & mnemonic
    const char* accelerator; // as wx writes it ("Alt-R", "Shift+F3"); "" for none
    const char* help;        // UTF-8, shown in status field 0 while the item is highlighted
    wxItemKind kind = wxITEM_NORMAL;
};

// Appends the items to `menu` in order; the accelerator joins the label
// after a tab character.
void AppendMenuItems(wxMenu& menu, std::initializer_list<MenuItem> items);
// A new menu of the items, for the menu bar to own.
wxMenu* MakeMenu(std::initializer_list<MenuItem> items);

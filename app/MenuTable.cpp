/*
 * Builds wx menus from tables of MenuItem rows: each row becomes either a separator or an item
 * whose label carries its accelerator after a tab.
 */
#include "MenuTable.h"

#include <wx/menu.h>

#include "WxText.h"

void AppendMenuItems(wxMenu& menu, std::initializer_list<MenuItem> items)
{
    for (const MenuItem& item : items) {
        if (item.id == wxID_SEPARATOR) {
            menu.AppendSeparator();
            continue;
        }
        wxString text = U8(item.label);
        // An empty accelerator adds no tab.
        if (item.accelerator[0] != '\0')
            text += "\t" + wxString(item.accelerator);
        menu.Append(item.id, text, U8(item.help), item.kind);
    }
}

wxMenu* MakeMenu(std::initializer_list<MenuItem> items)
{
    auto* menu = new wxMenu;
    AppendMenuItems(*menu, items);
    return menu;
}

/*
 * Gives each menu on the bar a Latin mnemonic under GTK and opens that menu on Alt with the
 * letter. AddMenuMnemonics rewrites the bar item's GTK label to the label text plus "(_L)" and
 * stores the letter on the item's GObject under kLetterKey. OpenMenuOfMnemonic reads that stored
 * letter back, so it only finds menus that AddMenuMnemonics has marked.
 */
#include "MenuMnemonics.h"

#include <gtk/gtk.h>

#include <wx/event.h>
#include <wx/menu.h>

namespace
{

// The letter given to each menu, kept on its menu-bar item.
const char kLetterKey[] = "quillaby-mnemonic";

// Null for a position past the bar's end; otherwise the menu's m_owner, used as the bar item's
// widget.
GtkWidget* MenuBarItem(const wxMenuBar& bar, std::size_t menu)
{
    if (menu >= bar.GetMenuCount())
        return nullptr;
    return bar.GetMenu(menu)->m_owner;
}

} // namespace

void AddMenuMnemonics(wxMenuBar& bar, std::initializer_list<MenuMnemonic> mnemonics)
{
    for (const MenuMnemonic& mnemonic : mnemonics) {
        GtkWidget* item = MenuBarItem(bar, mnemonic.menu);
        GtkWidget* label = item != nullptr ? gtk_bin_get_child(GTK_BIN(item)) : nullptr;
        if (label == nullptr || !GTK_IS_LABEL(label))
            continue;
        const wxString shown = wxMenuItem::GetLabelText(bar.GetMenuLabel(mnemonic.menu)) + "(_" +
                               wxString(mnemonic.letter) + ")";
        gtk_label_set_text_with_mnemonic(GTK_LABEL(label), shown.utf8_str());
        // Stored through unsigned char so that GPOINTER_TO_INT reads back the letter's code, which
        // is then compared with the upper-cased key.
        g_object_set_data(G_OBJECT(item), kLetterKey,
                          GINT_TO_POINTER(static_cast<unsigned char>(mnemonic.letter)));
    }
}

bool OpenMenuOfMnemonic(wxMenuBar& bar, const wxKeyEvent& key)
{
    // Exactly Alt: Alt together with Ctrl or Shift is not taken as a mnemonic.
    if (key.GetModifiers() != wxMOD_ALT)
        return false;
    const int code = wxToupper(key.GetKeyCode());
    if (code < 'A' || code > 'Z')
        return false;
    for (std::size_t i = 0; i < bar.GetMenuCount(); ++i) {
        GtkWidget* item = MenuBarItem(bar, i);
        if (item == nullptr || !bar.IsEnabledTop(i))
            continue;
        if (GPOINTER_TO_INT(g_object_get_data(G_OBJECT(item), kLetterKey)) != code)
            continue;
        // What GTK does for the label's own mnemonic: the menu opens with
        // its first item selected, ready for the arrow keys.
        gtk_widget_mnemonic_activate(item, FALSE);
        return true;
    }
    return false;
}

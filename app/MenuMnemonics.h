#pragma once

#include <cstddef>
#include <initializer_list>

class wxKeyEvent;
class wxMenuBar;

// A Latin letter for each menu of the menu bar, reached with Alt as on any
// GTK desktop. The menus' labels are Japanese, and a mnemonic on a kana
// cannot be typed on most keyboards; so each menu is shown as Japanese
// programs show theirs, "ファイル(F)" with the letter underlined, while the
// menu keeps its label as the program names it (wxMenuBar::GetMenuLabel).
// F10, which GTK would give to the menu bar, runs a command of the program.
struct MenuMnemonic {
    std::size_t menu; // the menu's position on the bar
    char letter;      // an upper-case Latin letter
};

// Shows each menu's letter after its label and lets GTK open the menu on
// Alt and that letter.
void AddMenuMnemonics(wxMenuBar& bar, std::initializer_list<MenuMnemonic> mnemonics);

// Opens the menu whose letter Alt+`key` is, before any text box or input
// method takes the key (under GTK's XIM module a text box would type the
// letter). True when the key was a menu's and the menu has been opened.
bool OpenMenuOfMnemonic(wxMenuBar& bar, const wxKeyEvent& key);

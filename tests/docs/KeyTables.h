#pragma once

#include <map>
#include <vector>

#include <wx/string.h>

class wxMenuBar;

// The user guide's key tables and the manual page's key list, made from the
// program's menu bar and one file of descriptions (docs/keys.tsv), so that
// the two documents list exactly the menus' items and keys.

struct MenuKeys {
    struct Item {
        wxString label; // as the menu shows it, without its mnemonic
        wxString key;   // "Ctrl+Shift+Z", "F1"; empty for none
    };
    wxString title; // without its mnemonic
    std::vector<Item> items;
};

// The menus of `bar` in order, separators left out.
std::vector<MenuKeys> ReadMenuKeys(const wxMenuBar& bar);

// What the documents say of each menu and item, by its label. One line per
// label, tab-separated: label, Japanese description, English name, English
// description (the descriptions in HTML). Blank lines and lines starting
// with '#' are skipped. A menu's line needs only its English name.
struct KeyDescription {
    wxString japanese;
    wxString englishName;
    wxString english;
};
using KeyDescriptions = std::map<wxString, KeyDescription>;
// Empty, with `problem` set, when a line does not have its four fields.
KeyDescriptions ParseKeyDescriptions(const wxString& text, wxString& problem);

enum class GuideLanguage { Japanese, English };

// The key tables as the guide writes them: a heading and a table per menu.
// Labels without a description are added to `missing`.
wxString GuideKeyTables(const std::vector<MenuKeys>& menus, const KeyDescriptions& descriptions,
                        GuideLanguage language, std::vector<wxString>& missing);

// The manual page's list of the keys (roff), a subsection per menu; items
// without a key are left out.
wxString ManualKeyList(const std::vector<MenuKeys>& menus, const KeyDescriptions& descriptions,
                       std::vector<wxString>& missing);

// Puts `made` in place of the lines between the line holding `begin` and the
// line holding `end`; false when the two lines are not there in that order.
bool ReplaceBetweenMarkers(wxString& document, const wxString& begin, const wxString& end,
                           const wxString& made);

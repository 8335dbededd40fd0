/*
 * Builds the documentation's key listings from a menu bar. ReadMenuKeys captures each menu's title
 * and its items' labels and accelerator text, and ParseKeyDescriptions reads the tab-separated
 * descriptions into a map keyed by label. GuideKeyTables and ManualKeyList join the two into HTML
 * tables or roff subsections. Both writers look each label up in that map and append any label
 * lacking a description to the caller's missing list, which gathers repeats when it is shared
 * across calls. ReplaceBetweenMarkers then splices generated text into an existing document
 * between two marker lines.
 */
#include "KeyTables.h"

#include <memory>

#include <wx/accel.h>
#include <wx/menu.h>
#include <wx/tokenzr.h>

#include "WxText.h"

namespace
{

// Trim() cuts only the right end and Trim(false) only the left, so both calls are needed to trim
// both ends.
wxString Trimmed(wxString text)
{
    return text.Trim().Trim(false);
}

// Escapes only &, < and >, which is enough for element text; quotes pass through unchanged.
wxString HtmlEscaped(const wxString& text)
{
    wxString out;
    for (const wxUniChar c : text) {
        if (c == '&')
            out += "&amp;";
        else if (c == '<')
            out += "&lt;";
        else if (c == '>')
            out += "&gt;";
        else
            out += c;
    }
    return out;
}

// Plain text as roff prints it: the characters roff takes as its own
// escaped, a no-break space kept as one.
wxString RoffEscaped(wxString text)
{
    // Backslashes are replaced first; doing them after the other replacements would double the
    // backslashes those insert.
    text.Replace("\\", "\\e");
    text.Replace("-", "\\-");
    // roff's backslash-space is a space that neither breaks nor stretches, so a U+00A0 stays one
    // unbroken space.
    text.Replace(wxString(wxUniChar(0xA0)), "\\ ");
    return text;
}

// The text of an HTML description as roff prints it: tags gone, entities read.
wxString RoffText(const wxString& html)
{
    wxString text;
    bool inTag = false;
    // Every character from a '<' through the next '>' is dropped.
    for (const wxUniChar c : html) {
        if (c == '<')
            inTag = true;
        else if (c == '>')
            inTag = false;
        else if (!inTag)
            text += c;
    }
    text.Replace("&nbsp;", wxString(wxUniChar(0xA0)));
    text.Replace("&lt;", "<");
    text.Replace("&gt;", ">");
    text.Replace("&quot;", "\"");
    // &amp; is decoded last, so text such as &amp;lt; ends as the literal &lt; rather than <.
    text.Replace("&amp;", "&");
    // Escaping comes after decoding, so a backslash or hyphen produced by decoding is escaped too.
    return RoffEscaped(text);
}

// A line of text that roff must not take for a request.
wxString RoffLine(wxString line)
{
    // A leading '.' or apostrophe would make roff read the line as a request; \& is a zero-width
    // character that hides it.
    if (line.StartsWith(".") || line.StartsWith("'"))
        line.Prepend("\\&");
    return line + "\n";
}

const KeyDescription* Find(const KeyDescriptions& descriptions, const wxString& label)
{
    const auto found = descriptions.find(label);
    // The returned pointer points into the map and is null when the label is absent.
    return found == descriptions.end() ? nullptr : &found->second;
}

// "label (English name)", or the label alone where the name adds nothing.
wxString LabelWithName(const wxString& label, const KeyDescription* description)
{
    // For example, label "記録…" with English name "record" gives "記録… (record)".
    if (description == nullptr || description->englishName.empty() ||
        description->englishName == label)
        return label;
    return label + " (" + description->englishName + ")";
}

} // namespace

std::vector<MenuKeys> ReadMenuKeys(const wxMenuBar& bar)
{
    std::vector<MenuKeys> menus;
    // GetMenuLabelText and GetItemLabelText return labels with their mnemonics removed.
    for (size_t i = 0; i < bar.GetMenuCount(); ++i) {
        MenuKeys menu;
        menu.title = Trimmed(bar.GetMenuLabelText(i));
        for (const wxMenuItem* item : bar.GetMenu(i)->GetMenuItems()) {
            if (item->IsSeparator())
                continue;
            MenuKeys::Item row;
            row.label = Trimmed(item->GetItemLabelText());
            // GetAccel returns a new entry that the caller must delete, or null when the item has
            // no accelerator; the unique_ptr deletes it.
            const std::unique_ptr<wxAcceleratorEntry> key(item->GetAccel());
            if (key)
                row.key = key->ToString();
            menu.items.push_back(row);
        }
        menus.push_back(menu);
    }
    return menus;
}

KeyDescriptions ParseKeyDescriptions(const wxString& text, wxString& problem)
{
    KeyDescriptions descriptions;
    int number = 0;
    // wxTOKEN_RET_EMPTY_ALL returns empty tokens too, so number counts every line, blank ones
    // included, and matches the file's line numbers.
    for (wxStringTokenizer lines(text, "\n", wxTOKEN_RET_EMPTY_ALL); lines.HasMoreTokens();) {
        const wxString line = lines.GetNextToken();
        ++number;
        if (Trimmed(line).empty() || line.StartsWith("#"))
            continue;
        // An escape character of '\0' turns escaping off, so backslashes stay as text. Empty
        // fields between tabs still count, so a menu line such as "メモ\t\tMemo\t" has four fields.
        const wxArrayString fields = wxSplit(line, '\t', '\0');
        if (fields.size() != 4) {
            problem =
                wxString::Format("line %d has %zu fields, not 4: %s", number, fields.size(), line);
            // One bad line fails the whole parse, and the lines read before it are discarded.
            return {};
        }
        // A repeated label overwrites its earlier line.
        descriptions[fields[0]] = {fields[1], fields[2], fields[3]};
    }
    return descriptions;
}

wxString GuideKeyTables(const std::vector<MenuKeys>& menus, const KeyDescriptions& descriptions,
                        GuideLanguage language, std::vector<wxString>& missing)
{
    const bool japanese = language == GuideLanguage::Japanese;
    wxString html;
    for (const MenuKeys& menu : menus) {
        const KeyDescription* about = Find(descriptions, menu.title);
        // Only the English heading uses the menu's description, so only the English pass reports a
        // menu title that has none.
        if (!japanese && about == nullptr)
            missing.push_back(menu.title);
        if (!html.empty())
            html += "\n";
        html += japanese ? U8("<h3>「") + HtmlEscaped(menu.title) + U8("」メニュー</h3>\n")
                         : "<h3>" + HtmlEscaped(LabelWithName(menu.title, about)) + "</h3>\n";
        html += "<table class=\"keys\">\n";
        html += japanese ? U8("<tr><th>項目</th><th>キー</th><th>はたらき</th></tr>\n")
                         : "<tr><th>Item</th><th>Key</th><th>What it does</th></tr>\n";
        for (const MenuKeys::Item& item : menu.items) {
            const KeyDescription* description = Find(descriptions, item.label);
            // An item is reported whenever the text for this language is empty, whether its line
            // is absent or that column is blank.
            const wxString text = description == nullptr ? wxString()
                                  : japanese             ? description->japanese
                                                         : description->english;
            if (text.empty())
                missing.push_back(item.label);
            const wxString label = japanese ? item.label : LabelWithName(item.label, description);
            // An item without a key shows a horizontal bar in Japanese or an em dash in English.
            const wxString key = item.key.empty() ? (japanese ? U8("―") : U8("—"))
                                                  : "<kbd>" + HtmlEscaped(item.key) + "</kbd>";
            // The description is inserted unescaped because it is already HTML; only the label and
            // the key are escaped.
            html += "<tr><td>" + HtmlEscaped(label) + "</td><td class=\"key\">" + key +
                    "</td><td>" + text + "</td></tr>\n";
        }
        html += "</table>\n";
    }
    return html;
}

wxString ManualKeyList(const std::vector<MenuKeys>& menus, const KeyDescriptions& descriptions,
                       std::vector<wxString>& missing)
{
    wxString roff;
    for (const MenuKeys& menu : menus) {
        wxString items;
        for (const MenuKeys::Item& item : menu.items) {
            // Keyless items are skipped before the lookup, so this list never reports them as
            // missing.
            if (item.key.empty())
                continue;
            const KeyDescription* description = Find(descriptions, item.label);
            if (description == nullptr || description->english.empty()) {
                missing.push_back(item.label);
                continue;
            }
            items += ".TP\n.B " + RoffEscaped(item.key) + "\n" +
                     RoffLine(RoffEscaped(LabelWithName(item.label, description)) + ": " +
                              RoffText(description->english));
        }
        // A menu with no listed item gets no subsection, and its title is not checked.
        if (items.empty())
            continue;
        const KeyDescription* about = Find(descriptions, menu.title);
        if (about == nullptr)
            missing.push_back(menu.title);
        // .SS starts a roff subsection; each item is a .TP paragraph whose tag line holds the key
        // in bold.
        roff += ".SS " + RoffEscaped(LabelWithName(menu.title, about)) + "\n" + items;
    }
    return roff;
}

bool ReplaceBetweenMarkers(wxString& document, const wxString& begin, const wxString& end,
                           const wxString& made)
{
    // Worked example: in "head\n<!-- begin -->\nold\n<!-- end -->\n", bodyAt is the newline ending
    // the begin line and endLine is the newline before the end line. The replaced span runs from
    // just after bodyAt up to and including endLine, so made should end with a newline. When the
    // two marker lines are adjacent the span is empty.
    const size_t beginAt = document.find(begin);
    if (beginAt == wxString::npos)
        return false;
    const size_t bodyAt = document.find('\n', beginAt);
    if (bodyAt == wxString::npos)
        return false;
    // The search for the end marker starts at the begin line's newline, so an end marker placed
    // before the begin line is not found.
    const size_t endAt = document.find(end, bodyAt);
    if (endAt == wxString::npos)
        return false;
    const size_t endLine = document.rfind('\n', endAt);
    document.replace(bodyAt + 1, endLine - bodyAt, made);
    return true;
}

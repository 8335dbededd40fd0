#include "DictationCheck.h"

#include <set>
#include <vector>

#include <wx/tokenzr.h>

#include "LessonText.h"

namespace
{

std::vector<wxString> LowerWords(wxString text)
{
    text.Replace("\n", " ");
    std::vector<wxString> words;
    wxStringTokenizer tokens(text, " ", wxTOKEN_STRTOK); // runs of spaces separate once
    while (tokens.HasMoreTokens())
        words.push_back(LowerAsciiLetters(tokens.GetNextToken()));
    return words;
}

} // namespace

wxString NormaliseDictationWord(const wxString& word)
{
    // Applied in this order: "&amp;" must become "and" before "&" or ";" could go.
    static const struct {
        const char* find;
        const char* replace;
    } kReplacements[] = {
        {"&amp;", "and"},
        {"&quot;", ""},
        {".", ""},
        {",", ""},
        {"?", ""},
        {"!", ""},
        {"\"", ""},
        {"\xE2\x80\x9C", ""},  // left double quotation mark
        {"\xE2\x80\x9D", ""},  // right double quotation mark
        {"\xE2\x80\x99", "'"}, // right single quotation mark
        {":", ""},
        {";", ""},
        {"(", ""},
        {")", ""},
    };
    wxString normal(word);
    for (const auto& r : kReplacements)
        normal.Replace(wxString::FromUTF8(r.find), wxString::FromUTF8(r.replace));
    return normal;
}

std::optional<wxString> CheckDictationText(const wxString& script, const wxString& typed)
{
    const std::vector<wxString> scriptWords = LowerWords(script);
    if (scriptWords.empty())
        return std::nullopt;

    std::set<wxString> heard;
    for (const wxString& word : LowerWords(typed))
        heard.insert(NormaliseDictationWord(word));

    wxString result = " ";
    for (const wxString& word : scriptWords) {
        if (heard.count(NormaliseDictationWord(word)) != 0)
            result += word;
        else
            result += wxString('-', ShiftJisLength(word));
        result += ' ';
    }
    return result;
}

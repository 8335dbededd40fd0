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

struct Replacement {
    wxString find;
    wxString replace;
};

// Built once: the check normalises every word of both texts.
const std::vector<Replacement>& DictationReplacements()
{
    const auto utf8 = [](const char* text) { return wxString::FromUTF8(text); };
    // Applied in this order: "&amp;" must become "and" before "&" or ";" could go.
    static const std::vector<Replacement> kReplacements = {
        {"&amp;", "and"},
        {"&quot;", ""},
        {".", ""},
        {",", ""},
        {"?", ""},
        {"!", ""},
        {"\"", ""},
        {utf8("\xE2\x80\x9C"), ""},  // left double quotation mark
        {utf8("\xE2\x80\x9D"), ""},  // right double quotation mark
        {utf8("\xE2\x80\x99"), "'"}, // right single quotation mark
        {":", ""},
        {";", ""},
        {"(", ""},
        {")", ""},
    };
    return kReplacements;
}

} // namespace

wxString NormaliseDictationWord(const wxString& word)
{
    wxString normal(word);
    for (const Replacement& r : DictationReplacements())
        normal.Replace(r.find, r.replace);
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

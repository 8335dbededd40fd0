#include "LessonText.h"

#include <fstream>
#include <string>

#include <wx/strconv.h>

namespace
{

const char kUtf8Bom[] = "\xEF\xBB\xBF";

// Reads one line in text mode: the line end is kept as "\n", a CR before it
// is dropped. Returns an empty line at the end of the file.
std::string ReadTextLine(std::istream& in)
{
    std::string line;
    if (!std::getline(in, line))
        return line;
    if (!line.empty() && line.back() == '\r')
        line.pop_back();
    if (!in.eof())
        line += '\n';
    return line;
}

bool Decode(const std::string& bytes, const wxMBConv& conv, wxString& decoded)
{
    if (conv.ToWChar(nullptr, 0, bytes.data(), bytes.size()) == wxCONV_FAILED)
        return false;
    decoded = wxString(bytes.data(), conv, bytes.size());
    return true;
}

const wxMBConv& ShiftJis()
{
    static const wxCSConv conv("CP932");
    return conv;
}

} // namespace

bool DecodeLessonBytes(const std::string& bytes, wxString& decoded)
{
    if (bytes.empty()) {
        decoded.clear();
        return true;
    }
    if (bytes.compare(0, 3, kUtf8Bom) == 0)
        return Decode(bytes.substr(3), wxConvUTF8, decoded);
    // Japanese Shift_JIS text is practically never valid UTF-8, and plain
    // ASCII reads the same either way.
    return Decode(bytes, wxConvUTF8, decoded) || Decode(bytes, ShiftJis(), decoded);
}

bool ReadLessonText(const wxString& path, LessonText& text)
{
    text = LessonText();
    std::ifstream in(path.fn_str(), std::ios::binary);
    if (!in)
        return false;
    // Both lines are decoded together so they are read in the same encoding;
    // "\n" and "\r" never occur inside a Shift_JIS or UTF-8 character.
    const std::string script = ReadTextLine(in);
    const std::string translation = ReadTextLine(in);
    if (in.bad())
        return false;
    wxString both;
    if (!DecodeLessonBytes(script + translation, both))
        return false;
    const int end = both.Find('\n');
    if (end == wxNOT_FOUND) {
        text.script = both;
    } else {
        text.script = both.Left(end + 1);
        text.translation = both.Mid(end + 1);
    }
    return true;
}

wxString LowerAsciiLetters(const wxString& text)
{
    wxString lower(text);
    for (auto it = lower.begin(); it != lower.end(); ++it) {
        const wxUniChar c = *it;
        if (c >= 'A' && c <= 'Z')
            *it = wxUniChar(c.GetValue() + ('a' - 'A'));
    }
    return lower;
}

size_t ShiftJisLength(const wxString& text)
{
    const wxCharBuffer bytes = ShiftJis().cWC2MB(text.wc_str());
    if (bytes.data() != nullptr || text.empty())
        return bytes.length();
    // Something Shift_JIS cannot hold (an emoji from a UTF-8 file): count each
    // character as its own width, single-byte for ASCII and half-width kana.
    size_t length = 0;
    for (const wxUniChar c : text) {
        const wxUniChar::value_type v = c.GetValue();
        length += (v < 0x80 || (v >= 0xFF61 && v <= 0xFF9F)) ? 1 : 2;
    }
    return length;
}

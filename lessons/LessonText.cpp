#include "LessonText.h"

#include <fstream>
#include <limits>
#include <string>

namespace
{

// One line of the file as read: its bytes without the line end.
struct RawLine {
    std::string bytes;
    bool hasEnd = false; // the file had a line end after it
    bool cut = false;    // it was longer than kLessonLineLimit
};

// Reads one line in text mode: a CR before the line end is dropped. A line
// longer than the limit keeps its first whole characters within the limit;
// the rest of it is passed over without being kept, so a huge line costs a
// read through it and no more. Returns an empty line at the end of the file.
RawLine ReadRawLine(std::istream& in)
{
    RawLine line;
    line.bytes.resize(kLessonLineLimit + 1); // room for the terminating NUL
    in.getline(&line.bytes[0], static_cast<std::streamsize>(line.bytes.size()));
    const std::streamsize got = in.gcount();
    if (in.eof()) {
        line.bytes.resize(static_cast<std::size_t>(got));
    } else if (in.fail()) {
        // The limit came before the line end.
        line.cut = true;
        line.bytes.resize(kLessonLineLimit);
        in.clear();
        in.ignore(std::numeric_limits<std::streamsize>::max(), '\n');
        line.hasEnd = !in.eof();
        line.bytes.resize(WholeCharacterPrefix(line.bytes));
        return line;
    } else {
        line.bytes.resize(static_cast<std::size_t>(got - 1)); // the line end is not stored
        line.hasEnd = true;
    }
    if (!line.bytes.empty() && line.bytes.back() == '\r')
        line.bytes.pop_back();
    return line;
}

std::string WithEnd(const RawLine& line)
{
    return line.hasEnd ? line.bytes + '\n' : line.bytes;
}

} // namespace

bool ReadLessonText(const wxString& path, LessonText& text)
{
    text = LessonText();
    std::ifstream in(path.fn_str(), std::ios::binary);
    if (!in)
        return false;
    // Both lines are decoded together so they are read in the same encoding;
    // "\n" and "\r" never occur inside a Shift_JIS or UTF-8 character.
    const RawLine script = ReadRawLine(in);
    const RawLine translation = ReadRawLine(in);
    if (in.bad())
        return false;
    wxString both;
    const bool decoded = DecodeLessonBytes(WithEnd(script) + WithEnd(translation), both);
    const int end = both.Find('\n');
    if (end == wxNOT_FOUND) {
        text.script = both;
    } else {
        text.script = both.Left(end + 1);
        text.translation = both.Mid(end + 1);
    }
    text.lineCut = script.cut || translation.cut;
    return decoded;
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

#include "TextEncoding.h"

#include <wx/strconv.h>

namespace
{

const char kUtf8Bom[] = "\xEF\xBB\xBF";
const wxUniChar kReplacement(0xFFFD);

const wxMBConv& ShiftJis()
{
    static const wxCSConv conv("CP932");
    return conv;
}

// The length of the well-formed UTF-8 sequence at p (n bytes left), or 0
// when none starts there: no overlong forms, surrogates or values past
// U+10FFFF.
std::size_t Utf8SequenceAt(const unsigned char* p, std::size_t n)
{
    const unsigned char b = p[0];
    if (b < 0x80)
        return 1;
    std::size_t length = 0;
    unsigned char low = 0x80;
    unsigned char high = 0xBF;
    if (b >= 0xC2 && b <= 0xDF) {
        length = 2;
    } else if (b >= 0xE0 && b <= 0xEF) {
        length = 3;
        low = b == 0xE0 ? 0xA0 : 0x80;
        high = b == 0xED ? 0x9F : 0xBF;
    } else if (b >= 0xF0 && b <= 0xF4) {
        length = 4;
        low = b == 0xF0 ? 0x90 : 0x80;
        high = b == 0xF4 ? 0x8F : 0xBF;
    } else {
        return 0;
    }
    if (n < length || p[1] < low || p[1] > high)
        return 0;
    for (std::size_t i = 2; i < length; ++i) {
        if (p[i] < 0x80 || p[i] > 0xBF)
            return 0;
    }
    return length;
}

struct Utf8Survey {
    std::size_t undecodable = 0; // bytes that start no well-formed sequence
    bool longSequence = false;   // a sequence of three or more bytes
};

Utf8Survey SurveyUtf8(const std::string& bytes)
{
    Utf8Survey survey;
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    const std::size_t n = bytes.size();
    for (std::size_t i = 0; i < n;) {
        const std::size_t length = Utf8SequenceAt(p + i, n - i);
        if (length == 0) {
            ++survey.undecodable;
            ++i;
        } else {
            survey.longSequence = survey.longSequence || length >= 3;
            i += length;
        }
    }
    return survey;
}

// UTF-8 with each byte that starts no well-formed sequence as U+FFFD.
wxString DecodeUtf8(const std::string& bytes)
{
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    const std::size_t n = bytes.size();
    wxString text;
    std::size_t run = 0; // start of the well-formed bytes not yet appended
    for (std::size_t i = 0; i < n;) {
        const std::size_t length = Utf8SequenceAt(p + i, n - i);
        if (length != 0) {
            i += length;
            continue;
        }
        text += wxString::FromUTF8(bytes.data() + run, i - run);
        text += kReplacement;
        run = ++i;
    }
    return text + wxString::FromUTF8(bytes.data() + run, n - run);
}

bool IsShiftJisLead(unsigned char b)
{
    return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC);
}

// The length of the Shift_JIS character at p (n bytes left): 1 for ASCII and
// half-width katakana, 2 for a lead byte with its trail byte, 0 otherwise.
std::size_t ShiftJisCharAt(const unsigned char* p, std::size_t n)
{
    const unsigned char b = p[0];
    if (b < 0x80 || (b >= 0xA1 && b <= 0xDF))
        return 1;
    if (!IsShiftJisLead(b) || n < 2)
        return 0;
    const unsigned char t = p[1];
    return (t >= 0x40 && t <= 0x7E) || (t >= 0x80 && t <= 0xFC) ? 2 : 0;
}

bool ConvertShiftJis(const char* bytes, std::size_t n, wxString& text)
{
    if (ShiftJis().ToWChar(nullptr, 0, bytes, n) == wxCONV_FAILED)
        return false;
    text += wxString(bytes, ShiftJis(), n);
    return true;
}

// Appends well-formed Shift_JIS characters; a character the code page does
// not assign becomes U+FFFD for each of its bytes. Converted as one piece
// unless that fails, so the usual text costs one conversion.
void AppendShiftJisRun(const std::string& bytes, std::size_t from, std::size_t to, wxString& text,
                       std::size_t& undecodable)
{
    if (from == to || ConvertShiftJis(bytes.data() + from, to - from, text))
        return;
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    for (std::size_t i = from; i < to;) {
        const std::size_t length = ShiftJisCharAt(p + i, to - i);
        if (!ConvertShiftJis(bytes.data() + i, length, text)) {
            text += wxString(length, kReplacement);
            undecodable += length;
        }
        i += length;
    }
}

// Shift_JIS with each byte that starts no character as U+FFFD.
wxString DecodeShiftJis(const std::string& bytes, std::size_t& undecodable)
{
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    const std::size_t n = bytes.size();
    wxString text;
    undecodable = 0;
    std::size_t run = 0;
    for (std::size_t i = 0; i < n;) {
        const std::size_t length = ShiftJisCharAt(p + i, n - i);
        if (length != 0) {
            i += length;
            continue;
        }
        AppendShiftJisRun(bytes, run, i, text, undecodable);
        text += kReplacement;
        ++undecodable;
        run = ++i;
    }
    AppendShiftJisRun(bytes, run, n, text, undecodable);
    return text;
}

bool IsSurelyUtf8(const Utf8Survey& survey)
{
    return survey.undecodable == 0 && survey.longSequence;
}

} // namespace

bool DecodeLessonBytes(const std::string& bytes, wxString& decoded)
{
    if (bytes.compare(0, 3, kUtf8Bom) == 0) {
        const std::string rest = bytes.substr(3);
        decoded = DecodeUtf8(rest);
        return SurveyUtf8(rest).undecodable == 0;
    }
    const Utf8Survey utf8 = SurveyUtf8(bytes);
    if (IsSurelyUtf8(utf8)) {
        decoded = wxString::FromUTF8(bytes.data(), bytes.size());
        return true;
    }
    std::size_t shiftJisUndecodable = 0;
    const wxString shiftJis = DecodeShiftJis(bytes, shiftJisUndecodable);
    if (shiftJisUndecodable == 0) {
        decoded = shiftJis;
        return true;
    }
    if (utf8.undecodable == 0) {
        decoded = wxString::FromUTF8(bytes.data(), bytes.size());
        return true;
    }
    // Neither fits: the reading that loses less, UTF-8 on a tie when the text
    // has its long sequences.
    const bool utf8LosesLess = utf8.undecodable < shiftJisUndecodable ||
                               (utf8.undecodable == shiftJisUndecodable && utf8.longSequence);
    decoded = utf8LosesLess ? DecodeUtf8(bytes) : shiftJis;
    return false;
}

std::size_t WholeCharacterPrefix(const std::string& bytes)
{
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    const std::size_t n = bytes.size();
    // UTF-8: a lead byte among the last three whose sequence runs past the end.
    std::size_t utf8 = n;
    for (std::size_t back = 1; back <= 3 && back <= n; ++back) {
        const unsigned char b = p[n - back];
        if ((b & 0xC0) == 0x80)
            continue;
        const std::size_t expected = b >= 0xF0 ? 4 : b >= 0xE0 ? 3 : b >= 0xC0 ? 2 : 1;
        if (expected > back)
            utf8 = n - back;
        break;
    }
    if (IsSurelyUtf8(SurveyUtf8(bytes.substr(0, utf8))))
        return utf8;
    // Shift_JIS: only a walk from the start tells a lead byte from a trail byte.
    std::size_t i = 0;
    while (i < n) {
        const std::size_t step = IsShiftJisLead(p[i]) ? 2 : 1;
        if (i + step > n)
            break;
        i += step;
    }
    return i;
}

std::size_t ShiftJisLength(const wxString& text)
{
    std::size_t ascii = 0;
    for (const wxUniChar c : text) {
        if (c.GetValue() >= 0x80)
            break;
        ++ascii;
    }
    if (ascii == text.length())
        return ascii; // the usual English word
    const wxCharBuffer bytes = ShiftJis().cWC2MB(text.wc_str());
    if (bytes.data() != nullptr)
        return bytes.length();
    // Something Shift_JIS cannot hold (an emoji from a UTF-8 file): count each
    // character as its own width, single-byte for ASCII and half-width kana.
    std::size_t length = 0;
    for (const wxUniChar c : text) {
        const wxUniChar::value_type v = c.GetValue();
        length += (v < 0x80 || (v >= 0xFF61 && v <= 0xFF9F)) ? 1 : 2;
    }
    return length;
}

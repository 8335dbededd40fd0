#include "Transcript.h"

#include <cctype>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <iterator>

#include "ImportText.h"

namespace
{

bool IsSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\f' || c == '\v';
}

bool IsLineEnd(char c)
{
    return c == '\n' || c == '\r';
}

bool IsTerminator(char c)
{
    return c == '.' || c == '?' || c == '!';
}

// The length of a closing quote or bracket at `at`, or 0.
std::size_t ClosingLength(const std::string& text, std::size_t at)
{
    const char c = text[at];
    if (c == '"' || c == '\'' || c == ')' || c == ']')
        return 1;
    // ’ and ” in UTF-8.
    if (text.compare(at, 3, "\xE2\x80\x99") == 0 || text.compare(at, 3, "\xE2\x80\x9D") == 0)
        return 3;
    return 0;
}

// The piece with its white space made single spaces and trimmed; empty when
// it holds no letter or digit (any non-ASCII character counts as a letter).
std::string Tidy(const std::string& piece)
{
    std::string out;
    bool hasWord = false;
    for (char c : piece) {
        if (IsSpace(c) || IsLineEnd(c)) {
            if (!out.empty() && out.back() != ' ')
                out += ' ';
            continue;
        }
        const auto u = static_cast<unsigned char>(c);
        hasWord = hasWord || u >= 0x80 || std::isalnum(u);
        out += c;
    }
    while (!out.empty() && out.back() == ' ')
        out.pop_back();
    return hasWord ? out : std::string();
}

bool ReadUtf8File(const std::string& path, std::string& text, std::string& error)
{
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        error = importtext::Quoted(path) + "を開けません（" + std::strerror(errno) + "）。";
        return false;
    }
    text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    if (in.bad()) {
        error = importtext::Quoted(path) + "を読み取れません。";
        return false;
    }
    if (text.compare(0, 3, "\xEF\xBB\xBF") == 0)
        text.erase(0, 3);
    if (!IsUtf8(text)) {
        error = importtext::Quoted(path) + "は UTF-8 のテキストではありません。";
        return false;
    }
    return true;
}

} // namespace

std::vector<std::string> SplitSentences(const std::string& text)
{
    std::vector<std::string> sentences;
    std::size_t start = 0;
    const auto cut = [&](std::size_t end) {
        const std::string sentence = Tidy(text.substr(start, end - start));
        if (!sentence.empty())
            sentences.push_back(sentence);
        start = end;
    };
    std::size_t i = 0;
    while (i < text.size()) {
        if (IsLineEnd(text[i])) {
            cut(i);
            ++i;
            continue;
        }
        if (!IsTerminator(text[i])) {
            ++i;
            continue;
        }
        while (i < text.size() && IsTerminator(text[i]))
            ++i;
        while (i < text.size() && ClosingLength(text, i) > 0)
            i += ClosingLength(text, i);
        if (i == text.size() || IsSpace(text[i]) || IsLineEnd(text[i]))
            cut(i);
    }
    cut(text.size());
    return sentences;
}

bool IsUtf8(const std::string& bytes)
{
    std::size_t i = 0;
    while (i < bytes.size()) {
        const auto c = static_cast<unsigned char>(bytes[i]);
        std::size_t extra = 0;
        unsigned long code = 0;
        if (c < 0x80) {
            ++i;
            continue;
        } else if ((c & 0xE0) == 0xC0) {
            extra = 1;
            code = c & 0x1F;
        } else if ((c & 0xF0) == 0xE0) {
            extra = 2;
            code = c & 0x0F;
        } else if ((c & 0xF8) == 0xF0) {
            extra = 3;
            code = c & 0x07;
        } else {
            return false;
        }
        if (i + extra >= bytes.size())
            return false;
        for (std::size_t k = 1; k <= extra; ++k) {
            const auto next = static_cast<unsigned char>(bytes[i + k]);
            if ((next & 0xC0) != 0x80)
                return false;
            code = code << 6 | (next & 0x3F);
        }
        // Overlong forms, surrogates and values beyond Unicode.
        static const unsigned long kLeast[] = {0, 0x80, 0x800, 0x10000};
        if (code < kLeast[extra] || (code >= 0xD800 && code <= 0xDFFF) || code > 0x10FFFF)
            return false;
        i += extra + 1;
    }
    return true;
}

bool ReadTranscript(const std::string& path, std::vector<std::string>& sentences,
                    std::string& error)
{
    std::string text;
    if (!ReadUtf8File(path, text, error))
        return false;
    sentences = SplitSentences(text);
    if (sentences.empty()) {
        error = importtext::Quoted(path) + "には文がありません。";
        return false;
    }
    return true;
}

bool ReadTranslations(const std::string& path, std::vector<std::string>& lines, std::string& error)
{
    std::string text;
    if (!ReadUtf8File(path, text, error))
        return false;
    lines.clear();
    std::size_t start = 0;
    while (start <= text.size()) {
        std::size_t end = text.find_first_of("\r\n", start);
        if (end == std::string::npos)
            end = text.size();
        const std::string line = Tidy(text.substr(start, end - start));
        if (!line.empty())
            lines.push_back(line);
        start = end + 1;
    }
    return true;
}

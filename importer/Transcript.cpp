/*
 * Turns UTF-8 transcript and translation files into paragraphs of sentences and checks that a
 * translation pairs with its transcript. A file is read whole and checked as UTF-8. Control
 * characters become spaces or line ends, lines are grouped into paragraphs at blank lines, and
 * each paragraph is split by a SentenceBreaker, with any paragraph that yields no sentence
 * dropped. ReadTranscript also limits the words per sentence. ReadTranslation either pairs the
 * file line by line with the transcript's sentences, or splits it as Japanese and requires the
 * same sentence count in every paragraph.
 */
#include "Transcript.h"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <iterator>

#include "ImportText.h"

namespace
{

// An empty line is blank too, since find_first_not_of then gives npos; form feed and vertical tab
// count as white space here.
bool IsBlank(const std::string& line)
{
    return line.find_first_not_of(" \t\f\v") == std::string::npos;
}

// The text with CR LF and lone CR made LF, and every other control
// character (C0, DEL, C1) made a space; tab stays.
std::string WithoutControls(const std::string& text)
{
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        // A CR is written as LF and an LF right after it is skipped, so "a\r\nb" and "a\rb" both
        // give "a\nb".
        if (c == '\r') {
            out += '\n';
            if (i + 1 < text.size() && text[i + 1] == '\n')
                ++i;
        } else if (c == '\n' || c == '\t') {
            out += static_cast<char>(c);
        } else if (c < 0x20 || c == 0x7F) {
            out += ' ';
        } else if (c == 0xC2 && i + 1 < text.size() &&
                   static_cast<unsigned char>(text[i + 1]) >= 0x80 &&
                   static_cast<unsigned char>(text[i + 1]) <= 0x9F) {
            // Both bytes of the two-byte form become one space, so the output can be shorter than
            // the input.
            out += ' '; // U+0080 .. U+009F
            ++i;
        } else {
            out += static_cast<char>(c);
        }
    }
    return out;
}

// The lines of `text` (already without CR), the last one without its line end.
std::vector<std::string> Lines(const std::string& text)
{
    std::vector<std::string> lines;
    std::size_t start = 0;
    // A final LF yields no empty last line, because the loop stops once start reaches the size:
    // "a\n" gives {"a"}, "a\n\nb" gives {"a", "", "b"}, and empty text gives no line at all.
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        lines.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return lines;
}

// Joins the lines of one paragraph: a space between them, except between two
// characters outside ASCII (Japanese runs on without spaces).
void JoinLine(std::string& paragraph, const std::string& line)
{
    if (!paragraph.empty() && !line.empty()) {
        const std::size_t last = paragraph.find_last_not_of(" \t");
        const std::size_t first = line.find_first_not_of(" \t");
        // Only the last non-blank byte of the paragraph and the first of the line are checked; any
        // byte from 0x80 up belongs to a multibyte UTF-8 character, so "日本" then "語" joins as
        // "日本語" while "end" then "start" gets a space. The line is appended as it is, leading
        // blanks included.
        const bool wide = last != std::string::npos && first != std::string::npos &&
                          static_cast<unsigned char>(paragraph[last]) >= 0x80 &&
                          static_cast<unsigned char>(line[first]) >= 0x80;
        if (!wide)
            paragraph += ' ';
    }
    paragraph += line;
}

std::vector<std::string> ParagraphTexts(const std::string& text)
{
    // Starts with one open paragraph; a blank line opens a new one only when the current one has
    // text, so runs of blank lines never make empty paragraphs, and an empty last one is removed
    // below. Empty text gives no paragraph.
    std::vector<std::string> paragraphs(1);
    for (const std::string& line : Lines(WithoutControls(text))) {
        if (IsBlank(line)) {
            if (!paragraphs.back().empty())
                paragraphs.emplace_back();
            continue;
        }
        JoinLine(paragraphs.back(), line);
    }
    if (paragraphs.back().empty())
        paragraphs.pop_back();
    return paragraphs;
}

bool ReadUtf8File(const std::string& path, std::string& text, std::string& error)
{
    // Binary mode keeps the bytes as stored, so CR handling is left to WithoutControls.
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
    // A UTF-8 byte-order mark is dropped before the check; a text shorter than three bytes simply
    // does not match.
    if (text.compare(0, 3, "\xEF\xBB\xBF") == 0)
        text.erase(0, 3);
    if (!IsUtf8(text)) {
        error = importtext::Quoted(path) + "は UTF-8 のテキストではありません。";
        return false;
    }
    return true;
}

std::size_t CountSentences(const Paragraphs& paragraphs)
{
    std::size_t count = 0;
    for (const auto& paragraph : paragraphs)
        count += paragraph.size();
    return count;
}

std::size_t CountWords(const std::string& sentence)
{
    // Spaces plus one: "a b c" gives 3, an empty string 1, and a double space counts as an extra
    // word.
    std::size_t words = 1;
    for (char c : sentence)
        words += c == ' ';
    return words;
}

// The message for a translation whose paragraph `index` (0-based) does not
// pair with the transcript's.
std::string ParagraphMismatch(const std::string& path, const Paragraphs& transcript,
                              const Paragraphs& translation, std::size_t index)
{
    // A side without paragraph `index` reads as none; otherwise the text gives its sentence count
    // and the first words of its first sentence, which exists because SplitParagraphs keeps no
    // empty paragraph.
    const auto describe = [index](const Paragraphs& paragraphs) -> std::string {
        if (index >= paragraphs.size())
            return "ありません";
        return std::to_string(paragraphs[index].size()) + " 文（" +
               importtext::FirstWords(paragraphs[index].front()) + "）";
    };
    return importtext::Quoted(path) + "の訳がスクリプトと合いません: 段落 " +
           std::to_string(index + 1) + " がスクリプトでは " + describe(transcript) + "、訳では " +
           describe(translation) + "です。" + importtext::NothingWritten() +
           "段落（空行で区切ります）と文の数をそろえるか、1 行に 1 文の訳なら行ごとの対応"
           "（--translation-lines）を選んでください。";
}

} // namespace

Paragraphs SplitParagraphs(const std::string& text, TextLanguage language)
{
    SentenceBreaker breaker(language);
    Paragraphs paragraphs;
    // One breaker serves every paragraph of the call; dropping sentence-less paragraphs means no
    // inner list of the result is empty.
    for (const std::string& paragraph : ParagraphTexts(text)) {
        std::vector<std::string> sentences = breaker.Sentences(paragraph);
        if (!sentences.empty())
            paragraphs.push_back(std::move(sentences));
    }
    return paragraphs;
}

std::vector<std::string> SplitSentences(const std::string& text)
{
    return Flatten(SplitParagraphs(text));
}

std::vector<std::string> Flatten(const Paragraphs& paragraphs)
{
    std::vector<std::string> sentences;
    for (const auto& paragraph : paragraphs)
        sentences.insert(sentences.end(), paragraph.begin(), paragraph.end());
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
        // A sequence cut off by the end of the bytes is refused.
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
        // Example: C0 80 decodes to 0, below 0x80 for one extra byte, and is refused; ED A0 80
        // gives 0xD800, a surrogate; F4 90 80 80 gives 0x110000, past the range.
        if (code < kLeast[extra] || (code >= 0xD800 && code <= 0xDFFF) || code > 0x10FFFF)
            return false;
        i += extra + 1;
    }
    return true;
}

bool ReadTranscript(const std::string& path, Paragraphs& paragraphs, std::string& error)
{
    std::string text;
    if (!ReadUtf8File(path, text, error))
        return false;
    // SplitParagraphs reports no breaker failure, so an English breaker is built here first and
    // its error returned before splitting.
    const SentenceBreaker probe(TextLanguage::English);
    if (!probe.Error().empty()) {
        error = probe.Error();
        return false;
    }
    paragraphs = SplitParagraphs(text);
    // Empty when no paragraph gave a sentence, as for a file of blank lines only.
    if (paragraphs.empty()) {
        error = importtext::Quoted(path) + "には単語が一つもありません。";
        return false;
    }
    const std::vector<std::string> sentences = Flatten(paragraphs);
    for (std::size_t k = 0; k < sentences.size(); ++k) {
        const std::size_t words = CountWords(sentences[k]);
        // The sentence number in the message is 1-based and counts across all paragraphs.
        if (words > static_cast<std::size_t>(kMaxSentenceWords)) {
            error = importtext::Quoted(path) + "の文 " + std::to_string(k + 1) + "（" +
                    importtext::FirstWords(sentences[k]) + "）は " + std::to_string(words) +
                    " 語あります。一つの文は " + std::to_string(kMaxSentenceWords) +
                    " 語までです。文の終わりに「.」を入れて区切ってください。";
            return false;
        }
    }
    return true;
}

bool ReadTranslation(const std::string& path, const Paragraphs& transcript,
                     TranslationLayout layout, std::vector<std::string>& translations,
                     std::string& error)
{
    std::string text;
    if (!ReadUtf8File(path, text, error))
        return false;
    // Filled only after every check passes, so on a false return `translations` is empty.
    translations.clear();
    const std::size_t wanted = CountSentences(transcript);
    if (layout == TranslationLayout::Lines) {
        std::vector<std::string> lines = Lines(WithoutControls(text));
        // Only trailing blank lines are dropped, and only while lines outnumber sentences; blank
        // lines elsewhere stay as empty translations. With 3 sentences, "a\nb\n\n\n" gives lines
        // "a", "b", "", "" and then "a", "b", "", which passes.
        while (lines.size() > wanted && IsBlank(lines.back()))
            lines.pop_back();
        if (lines.size() != wanted) {
            error = importtext::Quoted(path) + "の行数 (" + std::to_string(lines.size()) +
                    ") がスクリプトの文の数 (" + std::to_string(wanted) + ") と合いません。" +
                    importtext::NothingWritten();
            return false;
        }
        for (const std::string& line : lines) {
            std::string tidy;
            // JoinLine onto an empty string adds no space, so tidy is the line itself; trimming
            // spaces and tabs then turns a line of only those into an empty translation.
            JoinLine(tidy, line);
            const std::size_t first = tidy.find_first_not_of(" \t");
            const std::size_t last = tidy.find_last_not_of(" \t");
            translations.push_back(
                first == std::string::npos ? std::string() : tidy.substr(first, last - first + 1));
        }
        return true;
    }
    // The translation is split with the Japanese rules whatever its language.
    const Paragraphs paired = SplitParagraphs(text, TextLanguage::Japanese);
    const std::size_t shared = std::min(paired.size(), transcript.size());
    // Paragraphs both sides have are compared first, so the message names the first one whose
    // sentence counts differ; only when all match is a paragraph-count difference reported, at
    // index `shared`, where one side has none. Transcript counts [2, 1, 3] against translation [2,
    // 1] fail at paragraph 3.
    for (std::size_t p = 0; p < shared; ++p)
        if (paired[p].size() != transcript[p].size()) {
            error = ParagraphMismatch(path, transcript, paired, p);
            return false;
        }
    if (paired.size() != transcript.size()) {
        error = ParagraphMismatch(path, transcript, paired, shared);
        return false;
    }
    translations = Flatten(paired);
    return true;
}

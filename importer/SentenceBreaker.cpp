#include "SentenceBreaker.h"

#include <algorithm>

#include <unicode/brkiter.h>
#include <unicode/filteredbrk.h>
#include <unicode/uchar.h>
#include <unicode/utext.h>
#include <unicode/utf8.h>

namespace
{

// Titles that ICU's English list leaves out because they also end a
// sentence now and then ("Dr." for Drive); in a transcript they are far more
// often followed by a name.
const char* const kMoreAbbreviations[] = {"Dr.",  "St.",  "Mt.",  "Capt.", "Lt.", "Col.",
                                          "Gen.", "Sgt.", "Rev.", "Hon.",  "cf."};

bool IsAsciiSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

// The code point before byte `end` of `text`, and where it starts.
UChar32 PreviousCodePoint(const std::string& text, std::size_t end, std::size_t& start)
{
    int32_t i = static_cast<int32_t>(end);
    UChar32 c = 0;
    U8_PREV(reinterpret_cast<const uint8_t*>(text.data()), 0, i, c);
    start = static_cast<std::size_t>(i);
    return c;
}

UChar32 FirstCodePoint(const std::string& text, std::size_t from)
{
    int32_t i = static_cast<int32_t>(from);
    UChar32 c = 0;
    U8_NEXT(reinterpret_cast<const uint8_t*>(text.data()), i, static_cast<int32_t>(text.size()), c);
    return c;
}

std::size_t SkipSpacesBack(const std::string& text, std::size_t from, std::size_t to)
{
    while (to > from && IsAsciiSpace(text[to - 1]))
        --to;
    return to;
}

bool Opens(UChar32 c)
{
    const int8_t type = u_charType(c);
    return type == U_START_PUNCTUATION || type == U_INITIAL_PUNCTUATION;
}

bool Closes(UChar32 c)
{
    const int8_t type = u_charType(c);
    return type == U_END_PUNCTUATION || type == U_FINAL_PUNCTUATION || c == '"' || c == '\'';
}

// True when the piece [from, to) ends with "?" or "!" inside closing quotes.
bool EndsWithQuotedQuestion(const std::string& text, std::size_t from, std::size_t to)
{
    std::size_t end = SkipSpacesBack(text, from, to);
    bool quoted = false;
    while (end > from) {
        std::size_t start = 0;
        const UChar32 c = PreviousCodePoint(text, end, start);
        if (Closes(c)) {
            quoted = true;
            end = start;
            continue;
        }
        return quoted && (c == '?' || c == '!');
    }
    return false;
}

// The piece with its white space made single spaces, trimmed.
std::string Tidy(const std::string& text, std::size_t from, std::size_t to)
{
    std::string out;
    for (std::size_t i = from; i < to; ++i) {
        if (IsAsciiSpace(text[i])) {
            if (!out.empty() && out.back() != ' ')
                out += ' ';
            continue;
        }
        out += text[i];
    }
    while (!out.empty() && out.back() == ' ')
        out.pop_back();
    return out;
}

} // namespace

struct SentenceBreaker::Iterator {
    std::unique_ptr<icu::BreakIterator> breaks;
};

SentenceBreaker::SentenceBreaker(TextLanguage language) : m_language(language)
{
    UErrorCode status = U_ZERO_ERROR;
    // The same rules serve both languages (。？！ end a sentence in both), and
    // English names in a translation keep their titles.
    std::unique_ptr<icu::BreakIterator> breaks;
    const icu::Locale english("en");
    std::unique_ptr<icu::FilteredBreakIteratorBuilder> builder(
        icu::FilteredBreakIteratorBuilder::createInstance(english, status));
    for (const char* abbreviation : kMoreAbbreviations)
        if (U_SUCCESS(status))
            builder->suppressBreakAfter(icu::UnicodeString::fromUTF8(abbreviation), status);
    if (U_SUCCESS(status))
        breaks.reset(builder->wrapIteratorWithFilter(
            icu::BreakIterator::createSentenceInstance(english, status), status));
    if (U_FAILURE(status) || !breaks) {
        m_error = std::string("文の区切りの規則（ICU）を読み込めません: ") + u_errorName(status);
        return;
    }
    m_iterator = std::make_unique<Iterator>();
    m_iterator->breaks = std::move(breaks);
}

SentenceBreaker::~SentenceBreaker() = default;

std::vector<std::string> SentenceBreaker::Sentences(const std::string& paragraph)
{
    std::vector<std::string> sentences;
    if (!m_iterator)
        return sentences;
    // ICU indexes text by 32-bit offsets: a paragraph beyond that is cut in
    // pieces of 1 GB, which no transcript reaches.
    UErrorCode status = U_ZERO_ERROR;
    UText* text =
        utext_openUTF8(nullptr, paragraph.data(), static_cast<int64_t>(paragraph.size()), &status);
    if (U_FAILURE(status))
        return {Tidy(paragraph, 0, paragraph.size())};
    icu::BreakIterator& breaks = *m_iterator->breaks;
    breaks.setText(text, status);
    std::vector<std::size_t> bounds;
    for (int32_t at = breaks.first(); at != icu::BreakIterator::DONE; at = breaks.next())
        bounds.push_back(static_cast<std::size_t>(at));
    breaks.setText(icu::UnicodeString());
    utext_close(text);
    if (bounds.empty() || bounds.back() != paragraph.size())
        bounds.push_back(paragraph.size());

    // An opening bracket or quote that the rules leave at the end of a
    // sentence belongs to the next one.
    for (std::size_t k = 1; k + 1 < bounds.size(); ++k) {
        std::size_t end = SkipSpacesBack(paragraph, bounds[k - 1], bounds[k]);
        while (end > bounds[k - 1]) {
            std::size_t start = 0;
            if (!Opens(PreviousCodePoint(paragraph, end, start)))
                break;
            end = start;
        }
        if (end > bounds[k - 1])
            bounds[k] = std::max(end, bounds[k - 1]);
    }
    // A quoted question or exclamation followed by a lower-case word goes on.
    std::vector<std::size_t> kept = {bounds.front()};
    for (std::size_t k = 1; k < bounds.size(); ++k) {
        const bool last = k + 1 == bounds.size();
        if (!last && m_language == TextLanguage::English &&
            EndsWithQuotedQuestion(paragraph, kept.back(), bounds[k])) {
            std::size_t next = bounds[k];
            while (next < paragraph.size() && IsAsciiSpace(paragraph[next]))
                ++next;
            if (next < paragraph.size() && u_islower(FirstCodePoint(paragraph, next)))
                continue;
        }
        kept.push_back(bounds[k]);
    }
    for (std::size_t k = 0; k + 1 < kept.size(); ++k) {
        std::string sentence = Tidy(paragraph, kept[k], kept[k + 1]);
        if (HasWord(sentence))
            sentences.push_back(std::move(sentence));
    }
    return sentences;
}

bool HasWord(const std::string& text)
{
    int32_t i = 0;
    const auto length = static_cast<int32_t>(text.size());
    while (i < length) {
        UChar32 c = 0;
        U8_NEXT(reinterpret_cast<const uint8_t*>(text.data()), i, length, c);
        if (c >= 0 && u_isalnum(c))
            return true;
    }
    return false;
}

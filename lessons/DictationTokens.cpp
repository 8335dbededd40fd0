/*
 * Cuts a lesson's dictation text into tokens, each with its written form, a folded comparison key
 * and the collapsed whitespace before it. SplitDictation decodes the two entities and the UTF-8,
 * then Splitter walks the characters once. Letters extend the current word, and KeepsInside
 * decides, from the word so far and up to four characters ahead, whether a separator stays inside
 * it. Other characters end the word and go to the gap. EndWord hands the gap to the next token,
 * and what is left at the end becomes the tail.
 */
#include "DictationTokens.h"

#include <algorithm>

#include "TextFolding.h"
#include "WordEquivalence.h"

namespace
{

// The lesson files write "&" and the double quote as HTML entities.
std::string DecodeEntities(std::string text)
{
    const struct {
        const char* entity;
        const char* character;
    } kEntities[] = {{"&amp;", "&"}, {"&quot;", "\""}};
    for (const auto& e : kEntities) {
        const std::string entity(e.entity);
        // Searching again from `at + 1` skips the character just written, so "&amp;amp;" becomes
        // "&amp;", not "&".
        for (size_t at = text.find(entity); at != std::string::npos; at = text.find(entity, at + 1))
            text.replace(at, entity.size(), e.character);
    }
    return text;
}

// The ASCII form of a full-width character; other characters as they are.
char32_t Plain(char32_t c)
{
    // The full-width range lies 0xFEE0 above ASCII, e.g. U+FF15 maps to U+0035, the digit 5.
    return c >= 0xFF01 && c <= 0xFF5E ? c - 0xFEE0 : c;
}

bool IsDigit(char32_t c)
{
    const char32_t p = Plain(c);
    return p >= U'0' && p <= U'9';
}

bool IsCurrency(char32_t c)
{
    const char32_t p = Plain(c);
    // The values 0xFFE1 and 0xFFE5 lie above the shifted range, so they are compared unmapped.
    return p == U'$' || p == U'£' || p == U'€' || p == U'¥' || c == 0xFFE1 || c == 0xFFE5;
}

void AppendToGap(std::u32string& gap, char32_t c)
{
    if (!IsSpaceChar(c)) {
        gap.push_back(c);
        return;
    }
    if (gap.empty() || gap.back() != U' ')
        gap.push_back(U' ');
}

class Splitter
{
public:
    explicit Splitter(const std::u32string& text) : m_text(text) {}

    DictationTokens Split()
    {
        for (m_at = 0; m_at < m_text.size(); ++m_at) {
            const char32_t c = m_text[m_at];
            // A kept period or percent sign may also close the word at once, so "10%" and the
            // final period of "e.g." stay part of their word.
            if (KeepsInside(c)) {
                m_word.push_back(c);
                if (EndsWord(c))
                    EndWord();
                continue;
            }
            switch (KindOfChar(c)) {
            case CharKind::Letter:
                m_word.push_back(c);
                break;
            case CharKind::Ampersand:
                EndWord();
                m_word.push_back(c);
                EndWord();
                break;
            case CharKind::Apostrophe:
            case CharKind::Hyphen:
            case CharKind::Separator:
                EndWord();
                AppendToGap(m_gap, c);
                break;
            }
        }
        EndWord();
        m_result.tail = m_gap;
        return std::move(m_result);
    }

private:
    char32_t At(size_t offset) const
    {
        // Reading past the end gives a space, so lookahead near the end sees a separator instead
        // of leaving the text.
        return m_at + offset < m_text.size() ? m_text[m_at + offset] : U' ';
    }

    bool IsLetterAt(size_t offset) const { return KindOfChar(At(offset)) == CharKind::Letter; }

    // Whether the word so far is a number: digits after an optional currency
    // sign, with the separators kept so far.
    bool WordIsNumber() const
    {
        if (m_word.empty())
            return false;
        size_t start = IsCurrency(m_word[0]) ? 1 : 0;
        if (start >= m_word.size() || !IsDigit(m_word[start]))
            return false;
        for (size_t i = start; i < m_word.size(); ++i) {
            const char32_t p = Plain(m_word[i]);
            if (!IsDigit(p) && p != U',' && p != U'.' && p != U':')
                return false;
        }
        return true;
    }

    bool WordHas(char32_t plain) const
    {
        return std::any_of(m_word.begin(), m_word.end(),
                           [plain](char32_t c) { return Plain(c) == plain; });
    }

    // Whether the last part of the word after a period is one letter ("e.g").
    bool EndsInSingleLetter() const
    {
        const size_t n = m_word.size();
        // The digit test stops a word ending in a digit, such as "v2", from counting as ending in
        // one letter.
        return n >= 1 && KindOfChar(m_word[n - 1]) == CharKind::Letter && !IsDigit(m_word[n - 1]) &&
               (n == 1 || Plain(m_word[n - 2]) == U'.');
    }

    // Whether `c`, at m_at, belongs inside the word rather than ending it.
    bool KeepsInside(char32_t c) const
    {
        const char32_t p = Plain(c);
        const bool digitsNext = IsDigit(At(1));
        switch (KindOfChar(c)) {
        case CharKind::Apostrophe:
        case CharKind::Hyphen:
            // Kept only between a word and a following letter: "don't" keeps its apostrophe, while
            // a leading or trailing one goes to the gap.
            return !m_word.empty() && IsLetterAt(1);
        case CharKind::Letter:
        case CharKind::Ampersand:
            return false;
        case CharKind::Separator:
            break;
        }
        if (IsCurrency(c))
            return m_word.empty() && digitsNext;
        if (p == U'.') {
            if (WordIsNumber() && !WordHas(U':') && digitsNext)
                return true; // 3.50
            // For "e.g.", the first period follows the single letter "e" with "g" then "." ahead,
            // so it is kept; "a.man" is not joined, since a letter follows the "m".
            if (EndsInSingleLetter() && IsLetterAt(1) && !IsDigit(At(1)) &&
                (Plain(At(2)) == U'.' || KindOfChar(At(2)) != CharKind::Letter))
                return true; // e.g
            if (EndsInSingleLetter() && WordHas(U'.'))
                return true; // the last period of e.g.
            // A period otherwise stays only after a known abbreviation, looked up as the folded
            // word plus "."; numbers never reach this lookup.
            return !m_word.empty() && !WordIsNumber() &&
                   IsAbbreviation(EncodeUtf8(FoldText(m_word)) + ".");
        }
        if (p == U',') // 1,000 but not "1,2" or "1,0000"
            return WordIsNumber() && !WordHas(U'.') && digitsNext && IsDigit(At(2)) &&
                   IsDigit(At(3)) && !IsDigit(At(4));
        if (p == U':') // 7:45
            return WordIsNumber() && !WordHas(U':') && m_word.size() <= 2 && digitsNext &&
                   IsDigit(At(2)) && !IsDigit(At(3));
        if (p == U'%')
            return WordIsNumber();
        return false;
    }

    bool EndsWord(char32_t c) const
    {
        const char32_t p = Plain(c);
        // A kept period closes the word only when no letter or digit follows it, so "e.g" grows
        // past its inner period.
        return p == U'%' || (p == U'.' && !IsLetterAt(1) && !IsDigit(At(1)));
    }

    void EndWord()
    {
        if (m_word.empty())
            return;
        std::u32string key =
            KindOfChar(m_word[0]) == CharKind::Ampersand ? U"and" : FoldText(m_word);
        // A word that folds to nothing joins the gap, so its text still reaches the following
        // token or the tail.
        if (key.empty()) { // nothing but invisible characters
            m_gap += m_word;
        } else {
            m_result.tokens.push_back(DictationToken{m_word, std::move(key), m_gap});
            m_gap.clear();
        }
        m_word.clear();
    }

    const std::u32string& m_text;
    size_t m_at = 0;
    std::u32string m_word;
    std::u32string m_gap;
    DictationTokens m_result;
};

} // namespace

DictationTokens SplitDictation(const std::string& utf8)
{
    // Entities are decoded first, so "&amp;" becomes "&" and splits as a word of its own.
    const std::u32string text = DecodeUtf8(DecodeEntities(utf8));
    return Splitter(text).Split();
}

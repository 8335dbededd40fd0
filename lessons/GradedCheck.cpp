#include "GradedCheck.h"

#include "JsonText.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <limits>
#include <unordered_map>

#include "TextFolding.h"

namespace
{

// A word of a text: as written, its folded form, and what stood before it.
struct Token {
    std::u32string text;
    std::u32string key;
    std::u32string gap;
};

struct SplitText {
    std::vector<Token> words;
    std::u32string tail;
};

// The lesson files write "&" and the double quote as HTML entities.
std::string DecodeEntities(std::string text)
{
    const struct {
        const char* entity;
        const char* character;
    } kEntities[] = {{"&amp;", "&"}, {"&quot;", "\""}};
    for (const auto& e : kEntities) {
        const std::string entity(e.entity);
        for (size_t at = text.find(entity); at != std::string::npos; at = text.find(entity, at + 1))
            text.replace(at, entity.size(), e.character);
    }
    return text;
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
    SplitText Split(const std::u32string& text)
    {
        for (size_t i = 0; i < text.size(); ++i) {
            const char32_t c = text[i];
            switch (KindOfChar(c)) {
            case CharKind::Letter:
                m_word.push_back(c);
                break;
            case CharKind::Apostrophe:
            case CharKind::Hyphen:
                // Inside a word only: a letter on both sides.
                if (!m_word.empty() && i + 1 < text.size() &&
                    KindOfChar(text[i + 1]) == CharKind::Letter) {
                    m_word.push_back(c);
                } else {
                    EndWord();
                    AppendToGap(m_gap, c);
                }
                break;
            case CharKind::Ampersand:
                EndWord();
                m_word.push_back(c);
                EndWord();
                break;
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
    void EndWord()
    {
        if (m_word.empty())
            return;
        std::u32string key =
            KindOfChar(m_word[0]) == CharKind::Ampersand ? U"and" : FoldText(m_word);
        if (key.empty()) { // nothing but invisible characters
            m_gap += m_word;
        } else {
            m_result.words.push_back(Token{m_word, std::move(key), m_gap});
            m_gap.clear();
        }
        m_word.clear();
    }

    std::u32string m_word;
    std::u32string m_gap;
    SplitText m_result;
};

SplitText SplitWords(const std::string& utf8)
{
    return Splitter().Split(DecodeUtf8(DecodeEntities(utf8)));
}

// Whether the character edit distance of `a` and `b` is at most `limit`.
bool WithinEditDistance(const std::u32string& a, const std::u32string& b, int limit)
{
    const int la = static_cast<int>(a.size());
    const int lb = static_cast<int>(b.size());
    if (std::abs(la - lb) > limit)
        return false;
    std::vector<int> row(static_cast<size_t>(lb) + 1);
    for (int j = 0; j <= lb; ++j)
        row[j] = j;
    for (int i = 1; i <= la; ++i) {
        int diagonal = row[0];
        row[0] = i;
        int rowMin = row[0];
        for (int j = 1; j <= lb; ++j) {
            const int above = row[j];
            row[j] =
                std::min({above + 1, row[j - 1] + 1, diagonal + (a[i - 1] == b[j - 1] ? 0 : 1)});
            diagonal = above;
            rowMin = std::min(rowMin, row[j]);
        }
        if (rowMin > limit)
            return false;
    }
    return row[lb] <= limit;
}

bool IsNearMiss(const std::u32string& scriptKey, const std::u32string& typedKey)
{
    const int limit = scriptKey.size() <= 4 ? 1 : 2;
    return WithinEditDistance(scriptKey, typedKey, limit);
}

// The step taken from an alignment cell towards the end of both texts.
enum Step : std::uint8_t { Match, Near, Missing, Extra };

// Finds the cheapest alignment of script words to typed words. The costs are
// those of the rest of both texts from each cell, so that the way through the
// table runs forwards and, among equal costs, takes a match as early as it can
// and puts a missing word before an extra one.
class Aligner
{
public:
    Aligner(const std::vector<Token>& script, const std::vector<Token>& typed, size_t typedAligned)
        : m_script(script), m_typed(typed), m_m(script.size()), m_k(typedAligned)
    {
        Intern();
    }

    // The steps from the start to the end, in text order.
    std::vector<Step> Steps()
    {
        Fill();
        std::vector<Step> steps;
        size_t i = 0;
        size_t j = 0;
        while (i < m_m || j < m_k) {
            const Step step = m_steps[i * (m_k + 1) + j];
            steps.push_back(step);
            i += step == Extra ? 0 : 1;
            j += step == Missing ? 0 : 1;
        }
        return steps;
    }

private:
    // Equal words get equal ids, so the table compares numbers. Script words
    // come first: their ids are 0 ... m_scriptDistinct - 1.
    void Intern()
    {
        const auto idOf = [this](const std::u32string& key) {
            return m_ids.emplace(key, static_cast<int>(m_ids.size())).first->second;
        };
        std::transform(m_script.begin(), m_script.end(), std::back_inserter(m_scriptIds),
                       [&idOf](const Token& t) { return idOf(t.key); });
        const size_t scriptDistinct = m_ids.size();
        for (size_t j = 0; j < m_k; ++j)
            m_typedIds.push_back(idOf(m_typed[j].key));
        m_idCount = m_ids.size();
        m_keys.resize(m_idCount);
        for (const auto& entry : m_ids)
            m_keys[entry.second] = &entry.first;
        m_near.assign(scriptDistinct * m_idCount, -1);
    }

    bool NearPair(int scriptId, int typedId)
    {
        std::int8_t& known = m_near[static_cast<size_t>(scriptId) * m_idCount + typedId];
        if (known < 0)
            known = IsNearMiss(*m_keys[scriptId], *m_keys[typedId]) ? 1 : 0;
        return known == 1;
    }

    void Fill()
    {
        const size_t width = m_k + 1;
        m_steps.assign((m_m + 1) * width, Missing);
        std::vector<int> below(width); // the costs of row i + 1
        std::vector<int> row(width);
        for (size_t j = 0; j <= m_k; ++j) {
            below[j] = static_cast<int>(m_k - j);
            m_steps[m_m * width + j] = Extra;
        }
        for (size_t i = m_m; i-- > 0;) {
            row[m_k] = static_cast<int>(m_m - i);
            const int sid = m_scriptIds[i];
            for (size_t j = m_k; j-- > 0;) {
                const int tid = m_typedIds[j];
                // Among equal costs the first of: the diagonal, missing, extra.
                int best = std::numeric_limits<int>::max();
                Step step = Missing;
                if (sid == tid) {
                    best = below[j + 1];
                    step = Match;
                } else if (NearPair(sid, tid)) {
                    best = below[j + 1] + 1;
                    step = Near;
                }
                if (below[j] + 1 < best) {
                    best = below[j] + 1;
                    step = Missing;
                }
                if (row[j + 1] + 1 < best) {
                    best = row[j + 1] + 1;
                    step = Extra;
                }
                row[j] = best;
                m_steps[i * width + j] = step;
            }
            std::swap(below, row);
        }
    }

    const std::vector<Token>& m_script;
    const std::vector<Token>& m_typed;
    size_t m_m;
    size_t m_k;
    std::vector<int> m_scriptIds;
    std::vector<int> m_typedIds;
    std::unordered_map<std::u32string, int> m_ids;
    std::vector<const std::u32string*> m_keys;
    size_t m_idCount = 0;
    std::vector<std::int8_t> m_near;
    std::vector<Step> m_steps;
};

GradedWord ScriptWord(WordMark mark, const Token& script, const Token* typed)
{
    GradedWord word;
    word.mark = mark;
    word.script = EncodeUtf8(script.text);
    if (typed != nullptr)
        word.typed = EncodeUtf8(typed->text);
    word.gap = EncodeUtf8(script.gap);
    return word;
}

GradedWord ExtraWord(const Token& typed)
{
    GradedWord word;
    word.mark = WordMark::Extra;
    word.typed = EncodeUtf8(typed.text);
    return word;
}

const char* MarkName(WordMark mark)
{
    switch (mark) {
    case WordMark::Correct:
        return "correct";
    case WordMark::Near:
        return "near";
    case WordMark::Missing:
        return "missing";
    case WordMark::Extra:
        break;
    }
    return "extra";
}

} // namespace

GradedResult GradeDictation(const std::string& script, const std::string& typed)
{
    const SplitText scriptText = SplitWords(script);
    const SplitText typedText = SplitWords(typed);
    const std::vector<Token>& s = scriptText.words;
    const std::vector<Token>& t = typedText.words;

    GradedResult result;
    result.tail = EncodeUtf8(scriptText.tail);
    result.scriptWords = static_cast<int>(s.size());
    const size_t aligned = std::min(t.size(), kMaxAlignmentCells / (s.size() + 1));

    size_t i = 0;
    size_t j = 0;
    for (const Step step : Aligner(s, t, aligned).Steps()) {
        switch (step) {
        case Match:
            result.words.push_back(ScriptWord(WordMark::Correct, s[i++], &t[j++]));
            ++result.correct;
            break;
        case Near:
            result.words.push_back(ScriptWord(WordMark::Near, s[i++], &t[j++]));
            ++result.nearMisses;
            break;
        case Missing:
            result.words.push_back(ScriptWord(WordMark::Missing, s[i++], nullptr));
            ++result.missing;
            break;
        case Extra:
            result.words.push_back(ExtraWord(t[j++]));
            ++result.extra;
            break;
        }
    }
    for (; j < t.size(); ++j) {
        result.words.push_back(ExtraWord(t[j]));
        ++result.extra;
    }
    if (result.scriptWords > 0) {
        const int halves = 2 * result.correct + result.nearMisses;
        result.score = (100 * halves + result.scriptWords) / (2 * result.scriptWords);
    }
    return result;
}

std::vector<std::string> DictationWords(const std::string& text)
{
    const std::vector<Token> tokens = SplitWords(text).words;
    std::vector<std::string> words(tokens.size());
    std::transform(tokens.begin(), tokens.end(), words.begin(),
                   [](const Token& token) { return EncodeUtf8(token.key); });
    return words;
}

std::string GradedDetailJson(const GradedResult& result)
{
    std::string words;
    std::string extra;
    for (const GradedWord& word : result.words) {
        if (word.mark == WordMark::Extra) {
            extra += extra.empty() ? "" : ",";
            extra += JsonString(word.typed);
            continue;
        }
        words += words.empty() ? "{" : ",{";
        words += "\"script\":";
        words += JsonString(word.script);
        words += ",\"typed\":";
        words += JsonString(word.typed);
        words += ",\"mark\":\"";
        words += MarkName(word.mark);
        words += "\"}";
    }
    return "{\"words\":[" + words + "],\"extra\":[" + extra + "]}";
}

std::vector<int> HintLetters(const GradedResult& result, int presses)
{
    std::vector<int> letters(result.words.size(), 0);
    int left = std::max(presses, 0);
    for (size_t i = 0; i < result.words.size() && left > 0; ++i) {
        if (result.words[i].mark != WordMark::Missing)
            continue;
        letters[i] = std::min(left, CharacterCount(result.words[i].script));
        left -= letters[i];
    }
    return letters;
}

int CharacterCount(const std::string& utf8)
{
    return static_cast<int>(DecodeUtf8(utf8).size());
}

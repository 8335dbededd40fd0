/*
 * Decides how a typed meaning unit stands to the script's unit in its place. FactsOf works out a
 * unit's code points, stem and flags once. RelateUnits checks in turn for a shared reading, a
 * non-Latin typed word, numbers, and listed or grammar words; only for other words does it fall
 * back to a stem match or a bounded edit distance. Stem removes one regular ending with small
 * spelling repairs. WithinEditDistance fills a three-row table that counts adjacent swaps and
 * stops as soon as no path can stay within the limit.
 */
#include "WordRelation.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "NumberWords.h"
#include "TextFolding.h"
#include "WordLists.h"

namespace
{

// The closed classes of English: articles, pronouns, prepositions,
// conjunctions, auxiliaries and negation. Two of them are never one word
// slipped, even when they look alike ("a"/"an", "do"/"does", "he"/"her").
const char* const kGrammarWords[] = {
    "a",      "an",    "the",    "this",    "that",    "these", "those",  "i",      "me",
    "my",     "mine",  "you",    "your",    "yours",   "he",    "him",    "his",    "she",
    "her",    "hers",  "it",     "its",     "we",      "us",    "our",    "ours",   "they",
    "them",   "their", "theirs", "in",      "on",      "at",    "to",     "from",   "by",
    "with",   "of",    "for",    "about",   "into",    "onto",  "over",   "under",  "up",
    "down",   "out",   "off",    "through", "between", "after", "before", "during", "without",
    "within", "and",   "or",     "but",     "nor",     "so",    "if",     "not",    "no",
    "never",  "am",    "is",     "are",     "was",     "were",  "be",     "been",   "being",
    "do",     "does",  "did",    "have",    "has",     "had",   "can",    "could",  "will",
    "would",  "shall", "should", "may",     "might",   "must",  "there",  "here",   "who",
    "what",   "which", "where",  "when",    "how",     "why",
};

// A set of views into the string literals, built on the first call.
bool IsGrammarWord(const std::string& word)
{
    static const std::unordered_set<std::string_view> words(std::begin(kGrammarWords),
                                                            std::end(kGrammarWords));
    return words.count(word) > 0;
}

bool IsVowel(char c)
{
    return c == 'a' || c == 'e' || c == 'i' || c == 'o' || c == 'u';
}

bool Ends(const std::string& word, const char* end)
{
    const std::string e(end);
    // At least two letters must remain before the ending, so "bed" keeps its "ed".
    return word.size() > e.size() + 1 && word.compare(word.size() - e.size(), e.size(), e) == 0;
}

bool HasReading(const MeaningUnit& unit, const std::string& reading)
{
    return std::find(unit.readings.begin(), unit.readings.end(), reading) != unit.readings.end();
}

} // namespace

std::string Stem(const std::string& word)
{
    std::string s = word;
    // "carries" becomes "carr" plus "y", giving "carry". The early return skips the doubled-letter
    // and "e" rules below.
    if (Ends(s, "ies") || Ends(s, "ied")) {
        s.replace(s.size() - 3, 3, "y");
        return s;
    }
    if (Ends(s, "ing"))
        s.erase(s.size() - 3);
    else if (Ends(s, "ed"))
        s.erase(s.size() - 2);
    else if (Ends(s, "ches") || Ends(s, "shes") || Ends(s, "sses") || Ends(s, "xes") ||
             Ends(s, "zes") || Ends(s, "oes"))
        s.erase(s.size() - 2);
    else if (Ends(s, "s") && s[s.size() - 2] != 's' && s[s.size() - 2] != 'u' &&
             s[s.size() - 2] != 'i')
        s.erase(s.size() - 1);
    // stopped -> stopp -> stop; liked -> lik and like -> lik
    const size_t n = s.size();
    // After the ending goes, a doubled consonant is undone ("stopp" becomes "stop") and a final
    // consonant plus "e" loses the "e". Doubled l, s and z are kept: "falling" gives "fall" and
    // "missing" gives "miss".
    if (n >= 3 && s[n - 1] == s[n - 2] && !IsVowel(s[n - 1]) && s[n - 1] != 'l' &&
        s[n - 1] != 's' && s[n - 1] != 'z')
        s.pop_back();
    else if (n >= 3 && s[n - 1] == 'e' && !IsVowel(s[n - 2]))
        s.pop_back();
    return s;
}

bool WithinEditDistance(const std::u32string& a, const std::u32string& b, int limit)
{
    const int la = static_cast<int>(a.size());
    const int lb = static_cast<int>(b.size());
    // A length gap larger than the limit already needs that many insertions.
    if (std::abs(la - lb) > limit)
        return false;
    // Three rows: two letters swapped ("teh") are one edit. Words are short:
    // their rows live on the stack.
    constexpr int kShort = 48;
    // The three rows of lb + 1 ints lie one after another. When lb is below 48 they fit the 3 * 48
    // ints on the stack.
    std::vector<int> heap(lb >= kShort ? 3 * (static_cast<size_t>(lb) + 1) : 0);
    int stack[3 * kShort];
    int* before = lb >= kShort ? heap.data() : stack;
    int* above = before + lb + 1;
    int* row = above + lb + 1;
    for (int j = 0; j <= lb; ++j)
        above[j] = j;
    int aboveMin = 0;
    for (int i = 1; i <= la; ++i) {
        row[0] = i;
        int rowMin = row[0];
        for (int j = 1; j <= lb; ++j) {
            row[j] = std::min(
                {above[j] + 1, row[j - 1] + 1, above[j - 1] + (a[i - 1] == b[j - 1] ? 0 : 1)});
            // For "teh" against "the", at i = 3 and j = 3, a[2] == b[1] and a[1] == b[2], so the
            // cell becomes before[1] + 1, which is 1.
            if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1])
                row[j] = std::min(row[j], before[j - 2] + 1);
            rowMin = std::min(rowMin, row[j]);
        }
        // A cell depends only on its own row and the two rows above. Once two rows in a row both
        // exceed the limit, no later cell can fall within it.
        if (rowMin > limit && aboveMin > limit) // a swap reaches back two rows
            return false;
        aboveMin = rowMin;
        std::swap(before, above);
        std::swap(above, row);
    }
    // After the last swap, above holds row la.
    return above[lb] <= limit;
}

UnitFacts FactsOf(const MeaningUnit& unit)
{
    UnitFacts facts;
    facts.unit = &unit;
    // Only the first reading feeds the letters, stem and flags. The other readings matter only in
    // the shared-reading check.
    const std::string& word = unit.readings.front();
    facts.letters = DecodeUtf8(word);
    facts.stem = Stem(word);
    facts.number = IsNumberReading(word) || std::any_of(word.begin(), word.end(), [](char c) {
                       return std::isdigit(static_cast<unsigned char>(c));
                   });
    // Bytes of non-ASCII UTF-8 are 0x80 or above and count as neither letter nor digit, so "日本" is
    // foreign while "café" is not.
    facts.foreign = std::none_of(word.begin(), word.end(), [](char c) {
        return std::isalnum(static_cast<unsigned char>(c));
    });
    facts.grammar = IsGrammarWord(word);
    facts.listed = IsDictionaryWord(word);
    return facts;
}

UnitRelation RelateUnits(const UnitFacts& script, const UnitFacts& typed)
{
    const std::vector<std::string>& readings = typed.unit->readings;
    // Any shared reading settles the relation: a typed "has" matches the script's {"is", "has"}
    // unit. The slip flag comes from the typed unit only.
    if (std::any_of(readings.begin(), readings.end(),
                    [&script](const std::string& r) { return HasReading(*script.unit, r); }))
        return typed.unit->slip ? UnitRelation::Slip : UnitRelation::Same;
    if (typed.foreign)
        return UnitRelation::Unrelated;
    // Numbers that share no reading differ: "3" typed for "4" is Different.
    if (script.number || typed.number)
        return UnitRelation::Different;
    const bool sameStem = script.stem.size() >= 2 && script.stem == typed.stem;
    // "walks" typed for "walked" shares the stem "walk" and is a Slip. "cut" for "cat", and "a"
    // for "an", are Different.
    if (typed.listed || typed.grammar) // a real word: only another form of the same one is a slip
        return sameStem && !script.grammar && !typed.grammar ? UnitRelation::Slip
                                                             : UnitRelation::Different;
    // The limit depends on the script word's code points: "mornin" for "morning" (7) is one
    // deletion, within 2.
    const int limit = script.letters.size() <= 4 ? 1 : 2;
    return sameStem || WithinEditDistance(script.letters, typed.letters, limit)
               ? UnitRelation::Slip
               : UnitRelation::Different;
}

UnitRelation RelateUnits(const MeaningUnit& script, const MeaningUnit& typed)
{
    // Works out both units' facts on every call. The UnitFacts overload avoids this when one unit
    // is compared with many.
    return RelateUnits(FactsOf(script), FactsOf(typed));
}

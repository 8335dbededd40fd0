/*
 * Turns dictation tokens into meaning units, the words that are actually compared, so that
 * different ways of writing one meaning give the same units. Each token gets a fresh Expander,
 * which tries in turn a digit reading, an abbreviation, a contraction, a hyphenated compound and
 * finally a spelling key. Every unit it appends names that one token as first and last, and holds
 * the readings split at "|". Units read from a form missing its apostrophe are marked slip. Once
 * every token is expanded, the whole list goes through JoinNumbers.
 */
#include "WordEquivalence.h"

#include <algorithm>

#include "NumberWords.h"
#include "TextFolding.h"
#include "WordLists.h"

namespace
{

// Abbreviations without their periods, with what they stand for: words split
// at spaces, the readings of one word at "|".
struct Abbreviation {
    // Folded and without periods, matching the token once Expand has removed its periods.
    const char* written;
    const char* meaning; // cppcheck-suppress unusedStructMember
    // Only entries with this flag let IsAbbreviation accept a trailing period. So "eg." is refused
    // there, while "e.g." still matches in Expand once all its periods are gone.
    bool period;         // may end in a period of its own ("Dr."), not only "e.g."
};
const Abbreviation kAbbreviations[] = {
    {"dr", "doctor", true},
    {"mr", "mister", true},
    {"mrs", "mrs", true},
    {"ms", "ms", true},
    {"st", "street|saint", true},
    {"prof", "professor", true},
    {"mt", "mount", true},
    {"ave", "avenue", true},
    {"jr", "junior", true},
    {"sr", "senior", true},
    {"vs", "versus", true},
    {"etc", "et cetera", true},
    {"etcetera", "et cetera", false},
    {"approx", "approximately", true},
    {"dept", "department", true},
    {"eg", "for example", false},
    {"ie", "that is", false},
    {"ok", "okay", false},
    {"cannot", "can not", false},
};

// Contractions whose first part changes.
struct Irregular {
    const char* written; // cppcheck-suppress unusedStructMember
    const char* meaning; // cppcheck-suppress unusedStructMember
};
// "wont" and "cant" are found here before any other rule, and Contraction marks their units as
// slips because they have no apostrophe.
const Irregular kIrregular[] = {
    {"won't", "will not"}, {"can't", "can not"}, {"shan't", "shall not"},
    {"let's", "let us"},   {"wont", "will not"}, {"cant", "can not"},
};

// Words that take "'s", "'re", "'ve", "'ll", "'m" or "'d" for a verb.
const char* const kSubjects[] = {"i",    "you",   "we",   "they", "he",    "she", "it",  "that",
                                 "what", "there", "here", "who",  "where", "how", "this"};
// "ai" lets "ain't" read as "am not". With "n't" removed, these are the verbs left before it.
const char* const kNotWords[] = {"do",     "does", "did",  "is",    "are",   "was",
                                 "were",   "has",  "have", "had",   "could", "would",
                                 "should", "must", "need", "might", "ai"};
// The "'d" and "'s" entries give a unit with two readings: "it's" yields "it" and {"is", "has"},
// so either script word matches.
const struct {
    const char* ending;
    const char* meaning;
} kEndings[] = {{"'re", "are"}, {"'ve", "have"},     {"'ll", "will"},
                {"'m", "am"},   {"'d", "would|had"}, {"'s", "is|has"}};

template <typename List> bool Contains(const List& list, const std::string& word)
{
    return std::find_if(std::begin(list), std::end(list),
                        [&word](const char* w) { return word == w; }) != std::end(list);
}

bool EndsWith(const std::string& text, const std::string& end)
{
    // The text must be strictly longer than the ending, so a word made only of the ending, such as
    // "'s", is not split with an empty stem.
    return text.size() > end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

std::vector<std::string> Split(const std::string& text, char at)
{
    std::vector<std::string> parts;
    size_t start = 0;
    // Every separator closes a part, so separators at the edges or side by side give empty parts:
    // Split("-a-", '-') gives "", "a", "".
    for (size_t end = text.find(at); end != std::string::npos; end = text.find(at, start)) {
        parts.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    parts.push_back(text.substr(start));
    return parts;
}

class Expander
{
public:
    // Keeps a reference to the caller's list, so the Expander must not outlive it.
    Expander(size_t token, std::vector<MeaningUnit>& units) : m_token(token), m_units(units) {}

    void Token(const std::string& folded) { Expand(folded, false); }

private:
    // Appends the units of `meaning` ("do not", "would|had").
    void Meaning(const std::string& meaning, bool slip)
    {
        // Each space-separated word becomes one unit carrying m_token, so "etc" gives the two
        // units "et" and "cetera", both naming the same token.
        for (const std::string& word : Split(meaning, ' ')) {
            MeaningUnit unit;
            unit.readings = Split(word, '|');
            unit.first = unit.last = m_token;
            unit.slip = slip;
            m_units.push_back(std::move(unit));
        }
    }

    void Expand(const std::string& word, bool slip)
    {
        // Digits are checked before the periods are stripped below, so a digit token reaches
        // DigitReading as typed.
        const std::string digits = DigitReading(word);
        if (!digits.empty())
            return Meaning(digits, slip);
        std::string bare = word; // e.g. and U.S. without their periods
        // For example, "e.g." becomes "eg", which the table reads as "for example".
        bare.erase(std::remove(bare.begin(), bare.end(), '.'), bare.end());
        const auto abbreviation =
            std::find_if(std::begin(kAbbreviations), std::end(kAbbreviations),
                         [&bare](const Abbreviation& a) { return bare == a.written; });
        if (abbreviation != std::end(kAbbreviations))
            return Meaning(abbreviation->meaning, slip);
        // Contraction sees the word with its periods still in place.
        if (Contraction(word, slip))
            return;
        // The closed form is tried first. "e-mail" becomes "email", a dictionary word, so it is
        // one unit. "well-known" becomes "wellknown", which is not a word, so "well" and "known"
        // are expanded on their own.
        if (word.find('-') != std::string::npos) {
            std::string closed = word;
            closed.erase(std::remove(closed.begin(), closed.end(), '-'), closed.end());
            if (IsDictionaryWord(closed))
                return Meaning(SpellingKey(closed), slip);
            // Empty parts from doubled or edge hyphens are skipped. Each part may itself be a
            // number or a contraction.
            for (const std::string& part : Split(word, '-'))
                if (!part.empty())
                    Expand(part, slip);
            return;
        }
        // A token made only of periods has an empty bare form, so it keeps its own text rather
        // than getting an empty reading.
        Meaning(SpellingKey(bare.empty() ? word : bare), slip);
    }

    bool Contraction(const std::string& word, bool slip)
    {
        const auto irregular =
            std::find_if(std::begin(kIrregular), std::end(kIrregular),
                         [&word](const Irregular& c) { return word == c.written; });
        if (irregular != std::end(kIrregular)) {
            // "won't" gives the units "will" and "not". "wont" gives the same units marked slip.
            Meaning(irregular->meaning, slip || word.find('\'') == std::string::npos);
            return true;
        }
        if (word.find('\'') == std::string::npos)
            return !IsDictionaryWord(word) && Unapostrophised(word);
        if (EndsWith(word, "n't")) {
            const std::string verb = word.substr(0, word.size() - 3);
            if (Contains(kNotWords, verb)) {
                Meaning((verb == "ai" ? "am" : verb) + " not", slip);
                return true;
            }
        }
        // The endings are tried in table order, and the first one whose remainder is a listed
        // subject wins: "who'd" gives "who" and {"would", "had"}.
        for (const auto& e : kEndings) {
            if (!EndsWith(word, e.ending))
                continue;
            const std::string subject = word.substr(0, word.size() - std::string(e.ending).size());
            if (Contains(kSubjects, subject)) {
                Meaning(subject + " " + e.meaning, slip);
                return true;
            }
        }
        return false;
    }

    // "dont", "im", "youre": a contraction without its apostrophe, when that
    // is not a word of its own.
    bool Unapostrophised(const std::string& word)
    {
        // "dont" is rebuilt as "don't" and passed back through Contraction with slip set, and its
        // answer is returned.
        if (EndsWith(word, "nt") && Contains(kNotWords, word.substr(0, word.size() - 2)))
            return Contraction(word.substr(0, word.size() - 2) + "n't", true);
        for (const auto& e : kEndings) {
            // The ending without its apostrophe: "'re" becomes "re", so "youre" is rebuilt as
            // "you're".
            const std::string ending = std::string(e.ending).substr(1);
            if (EndsWith(word, ending) &&
                Contains(kSubjects, word.substr(0, word.size() - ending.size())))
                return Contraction(word.substr(0, word.size() - ending.size()) + e.ending, true);
        }
        return false;
    }

    size_t m_token;
    std::vector<MeaningUnit>& m_units;
};

} // namespace

bool IsAbbreviation(const std::string& folded)
{
    // At least one character must come before the period.
    if (folded.size() < 2 || folded.back() != '.')
        return false;
    const std::string bare = folded.substr(0, folded.size() - 1);
    return std::any_of(std::begin(kAbbreviations), std::end(kAbbreviations),
                       [&bare](const Abbreviation& a) { return a.period && bare == a.written; });
}

std::vector<MeaningUnit> MeaningUnits(const std::vector<DictationToken>& tokens)
{
    std::vector<MeaningUnit> units;
    units.reserve(tokens.size());
    // Each token gets its own Expander carrying its index, and all of them append to the one list.
    // Keys are code points and are encoded to UTF-8 for the tables.
    for (size_t i = 0; i < tokens.size(); ++i)
        Expander(i, units).Token(EncodeUtf8(tokens[i].key));
    return JoinNumbers(units);
}

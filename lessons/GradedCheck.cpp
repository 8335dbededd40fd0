/*
 * Grades a typed dictation against its script. Both texts become tokens and meaning units, Aligner
 * finds the cheapest edit path between the units, and Groups merges the tokens that each unit and
 * each aligned pair touch. Each merged group becomes one entry, in the order the path first
 * reaches it; entries are then marked, counted and scored. Typed units beyond the
 * kMaxAlignmentCells budget become extra entries. The remaining functions write a result as JSON,
 * name marks and turn hint presses into revealed letters.
 */
#include "GradedCheck.h"

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <limits>
#include <numeric>
#include <unordered_map>
#include <unordered_set>

#include "DictationTokens.h"
#include "JsonText.h"
#include "TextFolding.h"
#include "WordEquivalence.h"
#include "WordRelation.h"

namespace
{

// The step taken from an alignment cell towards the end of both texts.
enum Step : std::uint8_t { Same, Slip, Replace, Missing, Extra, Apart };

// Apart: a pair that is never aligned, dearer than a missing and an extra unit.
const int kStepCost[] = {0, 1, 2, 2, 1, 1000};

// Finds the cheapest alignment of script units to typed units. The costs are
// those of the rest of both texts from each cell, so that the way through the
// table runs forwards and, among equal costs, takes the diagonal as early as
// it can and puts a missing unit before an extra one.
class Aligner
{
public:
    // Only the first `typedAligned` typed units take part. Units are interned so that facts and
    // relations are worked out once per distinct unit, not once per cell; `m_typedInScript`
    // records, per typed id, whether any of its readings occurs among the script's.
    Aligner(const std::vector<MeaningUnit>& script, const std::vector<MeaningUnit>& typed,
            size_t typedAligned)
        : m_script(script), m_typed(typed), m_m(script.size()), m_k(typedAligned)
    {
        m_scriptIds = Intern(m_script, m_m, m_scriptFirst);
        m_typedIds = Intern(m_typed, m_k, m_typedFirst);
        // One cell per pair of script id and typed id, holding kUnknown until Diagonal first
        // relates that pair.
        m_relations.assign(m_scriptFirst.size() * m_typedFirst.size(), kUnknown);
        const auto factsOf = [](const std::vector<MeaningUnit>& units) {
            return [&units](size_t first) { return FactsOf(units[first]); };
        };
        std::transform(m_scriptFirst.begin(), m_scriptFirst.end(),
                       std::back_inserter(m_scriptFacts), factsOf(m_script));
        std::transform(m_typedFirst.begin(), m_typedFirst.end(), std::back_inserter(m_typedFacts),
                       factsOf(m_typed));
        std::unordered_set<std::string> scriptReadings;
        for (const size_t first : m_scriptFirst)
            for (const std::string& reading : m_script[first].readings)
                scriptReadings.insert(reading);
        for (const size_t first : m_typedFirst) {
            const std::vector<std::string>& readings = m_typed[first].readings;
            m_typedInScript.push_back(
                std::any_of(readings.begin(), readings.end(),
                            [&](const std::string& r) { return scriptReadings.count(r) > 0; }));
        }
    }

    // The steps from the start to the end, in text order.
    std::vector<Step> Steps()
    {
        // Walks from cell (0, 0) to (m_m, m_k) along the stored steps; the bottom row holds Extra
        // and the last column Missing, so every step moves towards that corner. For script "a b"
        // and typed "b", cell (0, 0) holds Missing and (1, 0) Same, giving {Missing, Same}.
        Fill();
        std::vector<Step> steps;
        size_t i = 0;
        size_t j = 0;
        while (i < m_m || j < m_k) {
            const auto step = static_cast<Step>(m_steps[i * (m_k + 1) + j]);
            steps.push_back(step);
            i += step == Extra ? 0 : 1;
            j += step == Missing ? 0 : 1;
        }
        return steps;
    }

private:
    static constexpr std::uint8_t kUnknown = 0xFF;

    // Equal units get equal ids, so that each pair is related once. `first`
    // gets the index of the first unit of each id.
    static std::vector<int> Intern(const std::vector<MeaningUnit>& units, size_t count,
                                   std::vector<size_t>& first)
    {
        std::unordered_map<std::string, int> ids;
        std::vector<int> result(count);
        for (size_t i = 0; i < count; ++i) {
            // The "!" keeps a unit flagged as a slip apart from an unflagged one with the same
            // readings; the newline after each reading stops joined readings from running
            // together.
            std::string key = units[i].slip ? "!" : "";
            for (const std::string& r : units[i].readings)
                key += r + '\n';
            // A new key takes the next id, equal to the current size of `first`, so ids count up
            // from 0 in order of first appearance.
            const auto found = ids.emplace(key, static_cast<int>(first.size()));
            if (found.second)
                first.push_back(i);
            result[i] = found.first->second;
        }
        return result;
    }

    Step Diagonal(int scriptId, int typedId)
    {
        std::uint8_t& known = m_relations[static_cast<size_t>(scriptId) * m_typedFirst.size() +
                                          static_cast<size_t>(typedId)];
        if (known == kUnknown) {
            switch (RelateUnits(m_scriptFacts[scriptId], m_typedFacts[typedId])) {
            case UnitRelation::Same:
                known = Same;
                break;
            case UnitRelation::Slip:
                known = Slip;
                break;
            case UnitRelation::Different:
                // A word of the script typed elsewhere was moved, not put in
                // this one's place: a scrambled answer gets no replacements.
                known = m_typedInScript[typedId] ? Apart : Replace;
                break;
            case UnitRelation::Unrelated:
                known = Apart;
                break;
            }
        }
        return static_cast<Step>(known);
    }

    void Fill()
    {
        const size_t width = m_k + 1;
        // Missing is also the right step for the last column, where the typed units are used up
        // and only script units remain.
        m_steps.assign((m_m + 1) * width, Missing);
        std::vector<int> below(width); // the costs of row i + 1
        std::vector<int> row(width);
        for (size_t j = 0; j <= m_k; ++j) {
            // With the script used up, every remaining typed unit is extra: for m_k = 3, below is
            // {3, 2, 1, 0}.
            below[j] = static_cast<int>(m_k - j) * kStepCost[Extra];
            m_steps[m_m * width + j] = Extra;
        }
        // Rows are filled from the last script unit up, with only two rows of costs kept: `below`
        // is row i + 1 and `row` the one being filled; the swap at the end moves `row` into
        // `below`.
        for (size_t i = m_m; i-- > 0;) {
            // With the typed units used up, the rest of the script is missing: two script units
            // left cost 4.
            row[m_k] = static_cast<int>(m_m - i) * kStepCost[Missing];
            const int sid = m_scriptIds[i];
            std::uint8_t* steps = &m_steps[i * width];
            for (size_t j = m_k; j-- > 0;) {
                // Among equal costs the first of: the diagonal, missing, extra.
                Step step = Diagonal(sid, m_typedIds[j]);
                // Only a strictly lower cost replaces the choice, which gives the tie order. A
                // diagonal marked Apart always loses: below[j] is at most below[j + 1] + 1, so the
                // missing step costs at most below[j + 1] + 3.
                int best = below[j + 1] + kStepCost[step];
                if (below[j] + kStepCost[Missing] < best) {
                    best = below[j] + kStepCost[Missing];
                    step = Missing;
                }
                if (row[j + 1] + kStepCost[Extra] < best) {
                    best = row[j + 1] + kStepCost[Extra];
                    step = Extra;
                }
                row[j] = best;
                steps[j] = step;
            }
            std::swap(below, row);
        }
    }

    const std::vector<MeaningUnit>& m_script;
    const std::vector<MeaningUnit>& m_typed;
    size_t m_m;
    size_t m_k;
    std::vector<int> m_scriptIds;
    std::vector<int> m_typedIds;
    std::vector<size_t> m_scriptFirst;
    std::vector<size_t> m_typedFirst;
    std::vector<UnitFacts> m_scriptFacts;
    std::vector<UnitFacts> m_typedFacts;
    std::vector<std::uint8_t> m_relations;
    std::vector<bool> m_typedInScript; // by typed id: a reading of it is in the script
    std::vector<std::uint8_t> m_steps;
};

// Tokens joined by aligned units: script tokens are 0 ... S - 1, typed tokens
// S ... S + T - 1.
class Groups
{
public:
    explicit Groups(size_t count) : m_parent(count)
    {
        std::iota(m_parent.begin(), m_parent.end(), size_t{0});
    }
    // Path halving: each visited node is pointed at its grandparent, shortening later searches.
    size_t Find(size_t x)
    {
        while (m_parent[x] != x)
            x = m_parent[x] = m_parent[m_parent[x]];
        return x;
    }
    void Join(size_t a, size_t b) { m_parent[Find(a)] = Find(b); }

private:
    std::vector<size_t> m_parent;
};

// An entry being gathered: its tokens and how its units were aligned.
struct Entry {
    std::vector<size_t> script;
    std::vector<size_t> typed;
    // The number of alignment steps of each kind that fell into this entry; MarkOf reads them.
    int same = 0;
    int slips = 0;
    int replaced = 0;
    int missing = 0;
    int extra = 0;
};

// The tokens `indices` as they stand in the text, with the text between them.
std::string TextOf(const std::vector<DictationToken>& tokens, const std::vector<size_t>& indices)
{
    // Indices must be ascending. For {2, 4} the result is token 2, the gap and text of token 3,
    // then the gap and text of token 4, so tokens skipped between the first and last index are
    // kept.
    std::u32string text;
    for (size_t n = 0; n < indices.size(); ++n) {
        const size_t i = indices[n];
        if (n > 0) {
            for (size_t between = indices[n - 1] + 1; between <= i; ++between) {
                if (between != i)
                    text += tokens[between].gap + tokens[between].text;
                else
                    text += tokens[i].gap;
            }
        }
        text += tokens[i].text;
    }
    return EncodeUtf8(text);
}

// Each key is followed by a space, so two sides compare equal only when their token keys match one
// for one.
std::u32string KeysOf(const std::vector<DictationToken>& tokens, const std::vector<size_t>& indices)
{
    std::u32string keys;
    for (const size_t i : indices)
        keys += tokens[i].key + U' ';
    return keys;
}

// An entry with no typed tokens is missing and one with no script tokens is extra; any replaced,
// missing or extra step makes it replaced, and any slip makes it near. Otherwise equal keys make
// it correct, and differing keys with only Same steps make it equivalent.
WordMark MarkOf(const Entry& e, const DictationTokens& script, const DictationTokens& typed)
{
    if (e.typed.empty())
        return WordMark::Missing;
    if (e.script.empty())
        return WordMark::Extra;
    if (e.replaced > 0 || e.missing > 0 || e.extra > 0)
        return WordMark::Replaced;
    if (e.slips > 0)
        return WordMark::Near;
    return KeysOf(script.tokens, e.script) == KeysOf(typed.tokens, e.typed) ? WordMark::Correct
                                                                            : WordMark::Equivalent;
}

void Count(GradedResult& result, WordMark mark, int words)
{
    switch (mark) {
    case WordMark::Correct:
        result.correct += words;
        break;
    case WordMark::Equivalent:
        result.equivalent += words;
        break;
    case WordMark::Near:
        result.nearMisses += words;
        break;
    case WordMark::Replaced:
        result.replaced += words;
        break;
    case WordMark::Missing:
        result.missing += words;
        break;
    case WordMark::Extra:
        result.extra += words;
        break;
    }
}

// The entries as comma-separated JSON objects without the enclosing brackets; extras are skipped
// unless `withExtra`.
std::string WordsJson(const GradedResult& result, bool withExtra)
{
    std::string words;
    for (const GradedWord& word : result.words) {
        if (word.mark == WordMark::Extra && !withExtra)
            continue;
        words += words.empty() ? "{" : ",{";
        words += "\"script\":";
        words += JsonString(word.script);
        words += ",\"typed\":";
        words += JsonString(word.typed);
        words += ",\"mark\":\"";
        words += MarkName(word.mark);
        words += "\"}";
    }
    return words;
}

} // namespace

GradedResult GradeDictation(const std::string& script, const std::string& typed)
{
    const DictationTokens scriptText = SplitDictation(script);
    const DictationTokens typedText = SplitDictation(typed);
    const std::vector<MeaningUnit> s = MeaningUnits(scriptText.tokens);
    const std::vector<MeaningUnit> t = MeaningUnits(typedText.tokens);
    const size_t scriptTokens = scriptText.tokens.size();
    const size_t typedTokens = typedText.tokens.size();

    GradedResult result;
    result.tail = EncodeUtf8(scriptText.tail);
    result.scriptWords = static_cast<int>(scriptTokens);
    // Keeps the table within kMaxAlignmentCells: with 1023 script units, 2^20 / 1024 = 1024 typed
    // units are aligned, and any beyond that are gathered as extra after the walk.
    const size_t aligned = std::min(t.size(), kMaxAlignmentCells / (s.size() + 1));
    const std::vector<Step> steps = Aligner(s, t, aligned).Steps();

    // Join the tokens of each unit and of each aligned pair.
    Groups groups(scriptTokens + typedTokens);
    // A unit spans tokens first to last inclusive; joining neighbours puts them all in one group.
    // Typed tokens are offset by the number of script tokens.
    const auto joinUnit = [&groups](const MeaningUnit& u, size_t offset) {
        for (size_t k = u.first; k < u.last; ++k)
            groups.Join(offset + k, offset + k + 1);
    };
    for (const MeaningUnit& u : s)
        joinUnit(u, 0);
    for (const MeaningUnit& u : t)
        joinUnit(u, scriptTokens);
    size_t i = 0;
    size_t j = 0;
    for (const Step step : steps) {
        // A diagonal step of any kind joins the pair's first tokens, so both whole units share one
        // group; missing and extra steps join nothing.
        if (step != Missing && step != Extra)
            groups.Join(s[i].first, scriptTokens + t[j].first);
        i += step == Extra ? 0 : 1;
        j += step == Missing ? 0 : 1;
    }

    // Gather the entries in the order the alignment meets them.
    std::unordered_map<size_t, size_t> entryOf; // group -> entry
    std::vector<Entry> entries;
    // Creates the entry for the node's group on first sight, so entries follow the order in which
    // the path first meets each group.
    const auto entryAt = [&](size_t node) -> Entry& {
        const auto found = entryOf.emplace(groups.Find(node), entries.size());
        if (found.second)
            entries.emplace_back();
        return entries[found.first->second];
    };
    // Tokens already listed are skipped, so a token reached through more than one unit or step
    // appears once.
    const auto addTokens = [](std::vector<size_t>& into, const MeaningUnit& u) {
        for (size_t k = u.first; k <= u.last; ++k)
            if (std::find(into.begin(), into.end(), k) == into.end())
                into.push_back(k);
    };
    i = 0;
    j = 0;
    for (const Step step : steps) {
        // An extra step has no script unit and is placed by its typed unit's first token; the
        // others use the script unit's, which after a diagonal shares a group with the typed one.
        const size_t node = step == Extra ? scriptTokens + t[j].first : s[i].first;
        Entry& e = entryAt(node);
        if (step != Extra)
            addTokens(e.script, s[i]);
        if (step != Missing)
            addTokens(e.typed, t[j]);
        e.same += step == Same ? 1 : 0;
        e.slips += step == Slip ? 1 : 0;
        e.replaced += step == Replace ? 1 : 0;
        e.missing += step == Missing ? 1 : 0;
        e.extra += step == Extra ? 1 : 0;
        i += step == Extra ? 0 : 1;
        j += step == Missing ? 0 : 1;
    }
    // After the walk `j` equals `aligned`; each typed unit cut off by the cap is added to its own
    // group's entry as extra.
    for (; j < t.size(); ++j) { // beyond the alignment
        Entry& e = entryAt(scriptTokens + t[j].first);
        addTokens(e.typed, t[j]);
        ++e.extra;
    }

    for (Entry& e : entries) {
        // TextOf needs ascending indices, and the gap is taken from the earliest script token.
        std::sort(e.script.begin(), e.script.end());
        std::sort(e.typed.begin(), e.typed.end());
        GradedWord word;
        word.mark = MarkOf(e, scriptText, typedText);
        if (!e.script.empty()) {
            word.script = TextOf(scriptText.tokens, e.script);
            word.gap = EncodeUtf8(scriptText.tokens[e.script.front()].gap);
        }
        if (!e.typed.empty())
            word.typed = TextOf(typedText.tokens, e.typed);
        // An extra entry counts its typed tokens; every other entry counts its script tokens.
        Count(result, word.mark,
              static_cast<int>(word.mark == WordMark::Extra ? e.typed.size() : e.script.size()));
        result.words.push_back(std::move(word));
    }
    if (result.scriptWords > 0) {
        // Half-words over S, rounded half up by adding S before dividing by 2S. With S = 8 and one
        // correct word, halves = 2 and (200 + 8) / 16 = 13, for 12.5 percent; a total of zero or
        // less scores 0.
        const int halves =
            2 * (result.correct + result.equivalent) + result.nearMisses - result.extra;
        result.score =
            halves <= 0 ? 0 : (100 * halves + result.scriptWords) / (2 * result.scriptWords);
    }
    return result;
}

std::vector<std::string> DictationWords(const std::string& text)
{
    const std::vector<DictationToken> tokens = SplitDictation(text).tokens;
    std::vector<std::string> words(tokens.size());
    std::transform(tokens.begin(), tokens.end(), words.begin(),
                   [](const DictationToken& token) { return EncodeUtf8(token.key); });
    return words;
}

// Extra falls through to the final return, which also answers any value outside the enum.
const char* MarkName(WordMark mark)
{
    switch (mark) {
    case WordMark::Correct:
        return "correct";
    case WordMark::Equivalent:
        return "equivalent";
    case WordMark::Near:
        return "near";
    case WordMark::Replaced:
        return "replaced";
    case WordMark::Missing:
        return "missing";
    case WordMark::Extra:
        break;
    }
    return "extra";
}

// Extras are left out of `words` and listed apart, by their typed text, in `extra`.
std::string GradedDetailJson(const GradedResult& result)
{
    std::string extra;
    for (const GradedWord& word : result.words) {
        if (word.mark != WordMark::Extra)
            continue;
        extra += extra.empty() ? "" : ",";
        extra += JsonString(word.typed);
    }
    return "{\"words\":[" + WordsJson(result, false) + "],\"extra\":[" + extra + "]}";
}

std::string GradedResultJson(const GradedResult& result)
{
    return "{\"score\":" + std::to_string(result.score) + ",\"words\":[" + WordsJson(result, true) +
           "]}";
}

// Presses go to missing words in order, each taking at most its length in characters before the
// rest move on. With 5 presses and missing words "cat" and "dog", the letters are 3 and 2;
// negative presses count as 0.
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

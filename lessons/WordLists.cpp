/*
 * Looks up words in two newline-separated lists compiled into the program: a set of dictionary
 * words, and pairs written "spelling key" that map a spelling to its shared form. Each list is
 * parsed on first use into a function-local static whose string_views point into the compiled
 * text, so no word is copied.
 */
#include "WordLists.h"

#include <unordered_map>
#include <unordered_set>

extern const char kDictionaryWords[];
extern const char kSpellingVariants[];

namespace
{

// Calls `line` with each non-empty line of `text`.
template <typename Line> void ForEachLine(std::string_view text, Line line)
{
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string_view::npos)
            end = text.size();
        // Empty lines, including the one after a final newline, add nothing.
        if (end > start)
            line(text.substr(start, end - start));
        start = end + 1;
    }
}

const std::unordered_set<std::string_view>& Dictionary()
{
    // C++ static initialisation builds this once, and concurrent first calls wait for it.
    static const std::unordered_set<std::string_view> words = [] {
        std::unordered_set<std::string_view> set;
        set.reserve(100000);
        ForEachLine(kDictionaryWords, [&set](std::string_view word) { set.insert(word); });
        return set;
    }();
    return words;
}

const std::unordered_map<std::string_view, std::string_view>& Variants()
{
    static const std::unordered_map<std::string_view, std::string_view> keys = [] {
        std::unordered_map<std::string_view, std::string_view> map;
        ForEachLine(kSpellingVariants, [&map](std::string_view line) {
            const size_t space = line.find(' ');
            // Lines without a space are skipped. If a spelling appears twice, emplace keeps its
            // first key.
            if (space != std::string_view::npos)
                map.emplace(line.substr(0, space), line.substr(space + 1));
        });
        return map;
    }();
    return keys;
}

} // namespace

bool IsDictionaryWord(std::string_view word)
{
    return Dictionary().count(word) > 0;
}

std::string SpellingKey(const std::string& word)
{
    const auto& variants = Variants();
    const auto found = variants.find(word);
    // The key is copied out of its view, and an unlisted word comes back unchanged.
    return found == variants.end() ? word : std::string(found->second);
}

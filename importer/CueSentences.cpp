#include "CueSentences.h"

#include <algorithm>
#include <cctype>

namespace
{

bool IsSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

// Code points in text[from, to).
std::size_t Characters(const std::string& text, std::size_t from, std::size_t to)
{
    std::size_t count = 0;
    for (std::size_t i = from; i < to; ++i)
        count += (static_cast<unsigned char>(text[i]) & 0xC0) != 0x80 ? 1 : 0;
    return count;
}

// Where `sentence` ends when it starts at `at` in `text`, white space not
// counted on either side; npos when it does not.
std::size_t MatchAt(const std::string& text, std::size_t at, const std::string& sentence)
{
    std::size_t j = at;
    std::size_t end = at;
    for (std::size_t i = 0; i < sentence.size(); ++i) {
        if (IsSpace(sentence[i]))
            continue;
        while (j < text.size() && IsSpace(text[j]))
            ++j;
        if (j == text.size() || text[j] != sentence[i])
            return std::string::npos;
        end = ++j;
    }
    return end;
}

// The joined script of the cues and where each cue's text lies in it.
struct Script {
    std::string text;
    std::vector<std::size_t> begin;
    std::vector<std::size_t> end;

    explicit Script(const std::vector<SubtitleCue>& cues)
    {
        for (const SubtitleCue& cue : cues) {
            if (!text.empty())
                text += ' ';
            begin.push_back(text.size());
            text += cue.text;
            end.push_back(text.size());
        }
    }

    // The time at byte `at` of cue `i`'s text, sharing its time by characters.
    double TimeAt(const std::vector<SubtitleCue>& cues, std::size_t i, std::size_t at) const
    {
        const std::size_t total = Characters(text, begin[i], end[i]);
        if (total == 0)
            return cues[i].start;
        const double share = double(Characters(text, begin[i], at)) / double(total);
        return cues[i].start + (cues[i].end - cues[i].start) * share;
    }
};

// Cuts a translation at its sentence ends.
std::vector<std::string> SplitTranslation(const std::string& text)
{
    static const char* const kEnds[] = {"\xE3\x80\x82", "\xEF\xBC\x81", "\xEF\xBC\x9F",
                                        "\xEF\xBC\x8E"}; // 。！？．
    static const char* const kClosers[] = {"\xE3\x80\x8D", "\xE3\x80\x8F", "\xEF\xBC\x89", "\"",
                                           ")"}; // 」』）
    const auto startsWithAny = [&](std::size_t at, const auto& list) -> std::size_t {
        for (const char* item : list) {
            const std::size_t length = std::char_traits<char>::length(item);
            if (text.compare(at, length, item) == 0)
                return length;
        }
        return 0;
    };
    std::vector<std::string> pieces;
    std::string piece;
    const auto cut = [&] {
        const std::size_t first = piece.find_first_not_of(' ');
        if (first != std::string::npos)
            pieces.push_back(piece.substr(first, piece.find_last_not_of(' ') - first + 1));
        piece.clear();
    };
    std::size_t i = 0;
    while (i < text.size()) {
        std::size_t length = startsWithAny(i, kEnds);
        const bool ascii = length == 0 && (text[i] == '.' || text[i] == '?' || text[i] == '!');
        if (length == 0 && !ascii) {
            if (!IsSpace(text[i])) {
                piece += text[i++];
                continue;
            }
            // A space where cues were joined stays only between two
            // characters of a spaced script: none between Japanese text.
            const bool before = !piece.empty() && static_cast<unsigned char>(piece.back()) < 0x80;
            const bool after =
                i + 1 < text.size() && static_cast<unsigned char>(text[i + 1]) < 0x80;
            if (before || after)
                piece += ' ';
            ++i;
            continue;
        }
        if (ascii)
            length = 1;
        piece.append(text, i, length);
        i += length;
        // A run of ends and the closing marks after it stay with the sentence.
        while (i < text.size()) {
            std::size_t more = startsWithAny(i, kEnds) + startsWithAny(i, kClosers);
            if (more == 0 && (text[i] == '.' || text[i] == '?' || text[i] == '!'))
                more = 1;
            if (more == 0)
                break;
            piece.append(text, i, more);
            i += more;
        }
        if (!ascii || i == text.size() || IsSpace(text[i]))
            cut();
    }
    cut();
    return pieces;
}

// The time the cues overlap the sentences, all told, when the cues are
// moved by `shift` seconds.
double TotalOverlap(const std::vector<CueSentence>& sentences, const std::vector<SubtitleCue>& cues,
                    double shift)
{
    double total = 0.0;
    for (const SubtitleCue& cue : cues)
        for (const CueSentence& s : sentences)
            total += std::max(0.0, std::min(s.end, cue.end + shift) -
                                       std::max(s.start, cue.start + shift));
    return total;
}

} // namespace

double TranslationOffset(const std::vector<CueSentence>& sentences,
                         const std::vector<SubtitleCue>& translationCues, double reachSeconds)
{
    constexpr double kStep = 0.02;
    double best = 0.0;
    double bestTotal = TotalOverlap(sentences, translationCues, 0.0);
    const int steps = static_cast<int>(reachSeconds / kStep + 0.5);
    // Nearest shifts first; a farther one must overlap 1 % more to win, so
    // that a plateau keeps the files as they are.
    for (int k = 1; k <= steps; ++k)
        for (const int sign : {1, -1}) {
            const double shift = sign * k * kStep;
            const double total = TotalOverlap(sentences, translationCues, shift);
            if (total > bestTotal * 1.01 + 1e-9) {
                best = shift;
                bestTotal = total;
            }
        }
    return best;
}

std::vector<SubtitleCue> TidyCues(std::vector<SubtitleCue> cues)
{
    cues.erase(std::remove_if(cues.begin(), cues.end(),
                              [](const SubtitleCue& c) { return c.text.empty(); }),
               cues.end());
    std::stable_sort(cues.begin(), cues.end(),
                     [](const SubtitleCue& a, const SubtitleCue& b) { return a.start < b.start; });
    std::vector<SubtitleCue> kept;
    for (SubtitleCue& cue : cues) {
        cue.end = std::max(cue.end, cue.start);
        // The same line again, overlapping or touching the last one with it.
        const auto same = std::find_if(kept.rbegin(), kept.rend(), [&](const SubtitleCue& k) {
            return k.text == cue.text && cue.start <= k.end + 0.05;
        });
        if (same != kept.rend()) {
            same->end = std::max(same->end, cue.end);
            continue;
        }
        // Captions that roll up show the last line again above the new one:
        // only the new words are kept. A prefix of one word may be speech
        // ("Stop." then "Stop. Please."), so it stays.
        if (!kept.empty()) {
            const std::string& last = kept.back().text;
            if (cue.start <= kept.back().end + 0.05 && cue.text.size() > last.size() + 1 &&
                last.find(' ') != std::string::npos &&
                cue.text.compare(0, last.size(), last) == 0 && cue.text[last.size()] == ' ')
                cue.text.erase(0, last.size() + 1);
        }
        kept.push_back(std::move(cue));
    }
    return kept;
}

std::vector<CueSentence> CuesToSentences(const std::vector<SubtitleCue>& cues,
                                         const SentenceSplitter& split)
{
    std::vector<CueSentence> sentences;
    if (cues.empty())
        return sentences;
    const Script script(cues);
    const std::string& text = script.text;
    std::size_t cursor = 0;
    for (std::string& sentence : split(text)) {
        if (sentence.find_first_not_of(" \t\r\n") == std::string::npos)
            continue;
        // Found a little after the last one: the splitter may leave out a
        // piece without words between them.
        std::size_t from = std::string::npos;
        std::size_t to = std::string::npos;
        const std::size_t window = std::min(text.size(), cursor + 256 + sentence.size());
        for (std::size_t at = cursor; at < window; ++at) {
            if (IsSpace(text[at]))
                continue;
            to = MatchAt(text, at, sentence);
            if (to != std::string::npos) {
                from = at;
                break;
            }
        }
        if (from == std::string::npos) {
            // Changed by the splitter beyond white space: it takes as much of
            // the script as its length, from where the last one ended.
            from = std::min(cursor, text.size() - 1);
            to = std::min(text.size(), from + std::max<std::size_t>(1, sentence.size()));
        }
        cursor = to;

        CueSentence placed;
        placed.text = std::move(sentence);
        bool first = true;
        for (std::size_t i = 0; i < cues.size(); ++i) {
            if (script.end[i] <= from || script.begin[i] >= to)
                continue;
            const double t0 = script.TimeAt(cues, i, std::max(from, script.begin[i]));
            const double t1 = script.TimeAt(cues, i, std::min(to, script.end[i]));
            if (first) {
                placed.start = t0;
                placed.end = t1;
                placed.firstCue = static_cast<int>(i);
                first = false;
            }
            placed.start = std::min(placed.start, t0);
            placed.end = std::max(placed.end, t1);
            placed.lastCue = static_cast<int>(i);
        }
        if (first) {
            // Only white space between cues: the time between them.
            const auto next = std::upper_bound(script.begin.begin(), script.begin.end(), from);
            const std::size_t i = std::min<std::size_t>(
                cues.size() - 1, static_cast<std::size_t>(next - script.begin.begin()));
            placed.start = placed.end = cues[i].start;
            placed.firstCue = placed.lastCue = static_cast<int>(i);
        }
        sentences.push_back(std::move(placed));
    }
    return sentences;
}

int PairTranslations(std::vector<CueSentence>& sentences,
                     const std::vector<SubtitleCue>& translationCues, double reachSeconds)
{
    for (CueSentence& s : sentences)
        s.translation.clear();
    std::vector<SubtitleCue> moved = TidyCues(translationCues);
    const double offset = TranslationOffset(sentences, moved);
    for (SubtitleCue& cue : moved) {
        cue.start += offset;
        cue.end += offset;
    }
    const std::vector<CueSentence> pieces = CuesToSentences(moved, SplitTranslation);
    int leftOut = 0;
    for (const CueSentence& piece : pieces) {
        int best = -1;
        double bestOverlap = 0.0;
        double bestGap = reachSeconds;
        bool overlapping = false;
        for (std::size_t i = 0; i < sentences.size(); ++i) {
            const CueSentence& s = sentences[i];
            const double overlap = std::min(s.end, piece.end) - std::max(s.start, piece.start);
            if (overlap > 0.0) {
                if (!overlapping || overlap > bestOverlap) {
                    best = static_cast<int>(i);
                    bestOverlap = overlap;
                }
                overlapping = true;
            } else if (!overlapping && -overlap <= bestGap) {
                // The gap between the two (the overlap is minus it).
                bestGap = -overlap;
                best = static_cast<int>(i);
            }
        }
        if (best < 0) {
            ++leftOut;
            continue;
        }
        std::string& translation = sentences[static_cast<std::size_t>(best)].translation;
        const bool asciiJoin = !translation.empty() &&
                               static_cast<unsigned char>(translation.back()) < 0x80 &&
                               static_cast<unsigned char>(piece.text.front()) < 0x80;
        if (asciiJoin)
            translation += ' ';
        translation += piece.text;
    }
    return leftOut;
}

#include "LessonSplitter.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>

namespace
{

struct Cut {
    long long sample = 0;
    std::size_t word = 0;
};

struct SampleSpan {
    long long start = 0;
    long long end = 0;
    long long Length() const { return end - start; }
};

// The recording as the splitter sees it: frames of the envelope, the
// threshold that tells sound from pause, the pauses, and the limits in samples.
class Splitter
{
public:
    Splitter(const LevelEnvelope& envelope, long long total, const SplitOptions& options)
        : m_levels(envelope.MeanSquares()), m_envelope(envelope), m_total(total),
          m_frame(envelope.FrameLength()), m_threshold(PauseThreshold(m_levels)),
          m_pauses(FindPauses(envelope, options.pauses)), m_maxLength(Frames(options.maxSeconds)),
          m_minLength(Frames(options.minSeconds)), m_margin(Frames(options.marginSeconds)),
          m_quietFrames(std::max(1LL, Frames(options.quietSeconds) / m_frame))
    {
    }

    // The nearest frame boundary (or the end).
    long long Align(long long sample) const
    {
        const long long frames = (sample + m_frame / 2) / m_frame;
        return std::clamp(frames * m_frame, 0LL, m_total);
    }

    // `span` without its pause beyond the margin; false when it holds no sound.
    bool Trim(SampleSpan& span) const
    {
        const std::size_t first = static_cast<std::size_t>(span.start / m_frame);
        const std::size_t end =
            std::min(m_levels.size(), static_cast<std::size_t>((span.end + m_frame - 1) / m_frame));
        std::size_t loudFirst = end;
        std::size_t loudLast = 0;
        for (std::size_t f = first; f < end; ++f) {
            if (m_levels[f] > m_threshold) {
                loudFirst = std::min(loudFirst, f);
                loudLast = f;
            }
        }
        if (loudFirst == end)
            return false;
        const long long soundStart = static_cast<long long>(loudFirst) * m_frame;
        const long long soundEnd = static_cast<long long>(loudLast + 1) * m_frame;
        span.start = std::max(span.start, soundStart - m_margin);
        span.end = std::min({span.end, soundEnd + m_margin, m_total});
        return span.end > span.start;
    }

    // Where a span longer than the limit is cut, in order: with the words of
    // its script, at the start of a word that begins a clause, so that each
    // piece has words; without them, at the longest pause or the quietest
    // stretch. `word` is the index of the word each piece after a cut begins
    // with (words.size() when there are none left).
    std::vector<Cut> CutsOf(SampleSpan span, const Passage& passage) const
    {
        std::vector<Cut> cuts;
        long long at = span.start;
        std::size_t nextWord = 1; // never before the first word
        while (span.end - at > m_maxLength) {
            const long long lo = at + m_minLength;
            long long hi = at + m_maxLength;
            if (span.end - m_minLength >= lo)
                hi = std::min(hi, span.end - m_minLength);
            Cut cut = AtClause(passage, nextWord, lo, hi);
            if (cut.sample < 0) {
                cut.sample = LongestPauseIn(lo, hi);
                if (cut.sample < 0)
                    cut.sample = QuietestIn(lo, hi);
                cut.word = NearestWord(passage, nextWord, cut.sample);
            }
            cuts.push_back(cut);
            at = cut.sample;
            nextWord = std::min(passage.words.size(), cut.word + 1);
        }
        return cuts;
    }

    long long MaxLength() const { return m_maxLength; }
    long long MinLength() const { return m_minLength; }

    // The middles of the pauses between sounds (not those at the ends).
    std::vector<long long> InnerPauseMiddles() const
    {
        std::vector<long long> middles;
        for (const FrameRange& pause : m_pauses)
            if (pause.first > 0 && pause.end < m_levels.size())
                middles.push_back(static_cast<long long>((pause.first + pause.end) / 2) * m_frame);
        return middles;
    }

private:
    // The best clause boundary among the words from `from` on that begin in
    // [lo, hi]: after a comma, semicolon, colon or dash first, else before a
    // conjunction; among equals, the one whose cut is quietest. The cut is
    // the quietest 20 ms in the 150 ms before the word begins (and 30 ms
    // into it, for a late word mark). sample -1 when there is none.
    Cut AtClause(const Passage& passage, std::size_t from, long long lo, long long hi) const
    {
        Cut best{-1, passage.words.size()};
        int bestRank = 0;
        double bestLevel = 0.0;
        for (std::size_t w = from; w < passage.words.size(); ++w) {
            const long long sample = passage.words[w].sample;
            if (sample < lo || sample > hi)
                continue;
            const int rank = ClauseRank(passage, w);
            if (rank == 0)
                continue;
            const long long cut = std::clamp(
                QuietestIn(std::max(lo, sample - m_beforeWord), std::min(hi, sample + m_intoWord)),
                lo, hi);
            const double level =
                m_levels[std::min(m_levels.size() - 1, static_cast<std::size_t>(cut / m_frame))];
            if (rank > bestRank || (rank == bestRank && level < bestLevel)) {
                best = {cut, w};
                bestRank = rank;
                bestLevel = level;
            }
        }
        return best;
    }

    // 2 when word `w` follows a clause mark, 1 when it is a conjunction, else 0.
    static int ClauseRank(const Passage& passage, std::size_t w)
    {
        const std::string& text = passage.script;
        const std::size_t begin = passage.words[w].offset;
        std::size_t before = std::min(begin, text.size());
        while (before > 0 && text[before - 1] == ' ')
            --before;
        if (before > 0) {
            const char mark = text[before - 1];
            if (mark == ',' || mark == ';' || mark == ':' || mark == '-' ||
                (before >= 3 && text.compare(before - 3, 3, "\xE2\x80\x94") == 0)) // an em dash
                return 2;
        }
        std::size_t end = begin;
        while (end < text.size() && std::isalpha(static_cast<unsigned char>(text[end])))
            ++end;
        std::string word = text.substr(begin, end - begin);
        for (char& c : word)
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        static const char* const kConjunctions[] = {
            "and",   "but",    "or",    "so",       "because", "which",  "who",
            "that",  "when",   "while", "although", "though",  "if",     "where",
            "until", "unless", "since", "whereas",  "yet",     "before", "after"};
        for (const char* conjunction : kConjunctions)
            if (word == conjunction)
                return 1;
        return 0;
    }

    // The word from `from` on heard nearest `sample`; words.size() when none is left.
    static std::size_t NearestWord(const Passage& passage, std::size_t from, long long sample)
    {
        std::size_t best = passage.words.size();
        for (std::size_t w = from; w < passage.words.size(); ++w)
            if (best == passage.words.size() || std::llabs(passage.words[w].sample - sample) <
                                                    std::llabs(passage.words[best].sample - sample))
                best = w;
        return best;
    }

    long long Frames(double seconds) const
    {
        const long long frames = std::llround(seconds * m_envelope.SampleRate() / m_frame);
        return frames * m_frame;
    }

    // The middle of the longest pause whose middle lies in [lo, hi], or -1.
    long long LongestPauseIn(long long lo, long long hi) const
    {
        long long best = -1;
        std::size_t bestLength = 0;
        for (const FrameRange& pause : m_pauses) {
            const long long middle =
                static_cast<long long>((pause.first + pause.end) / 2) * m_frame;
            if (middle >= lo && middle <= hi && pause.end - pause.first > bestLength) {
                best = middle;
                bestLength = pause.end - pause.first;
            }
        }
        return best;
    }

    // The middle of the quietest run of frames between lo and hi.
    long long QuietestIn(long long lo, long long hi) const
    {
        const std::size_t first = static_cast<std::size_t>(lo / m_frame);
        const std::size_t end = static_cast<std::size_t>(hi / m_frame);
        const std::size_t quiet =
            QuietestRun(m_envelope, {first, end}, static_cast<std::size_t>(m_quietFrames));
        const long long middle =
            static_cast<long long>(quiet) * m_frame + m_quietFrames * m_frame / 2;
        return std::clamp(Align(middle), lo, hi);
    }

    const std::vector<double>& m_levels;
    const LevelEnvelope& m_envelope;
    long long m_total;
    long long m_frame;
    double m_threshold;
    std::vector<FrameRange> m_pauses;
    long long m_maxLength;
    long long m_minLength;
    long long m_margin;
    long long m_quietFrames;
    long long m_beforeWord = Frames(0.150);
    long long m_intoWord = Frames(0.030);
};

std::string Trimmed(const std::string& text)
{
    const std::size_t first = text.find_first_not_of(' ');
    if (first == std::string::npos)
        return {};
    return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

// The script of a passage cut at the words the cuts begin with.
std::vector<std::string> SplitScript(const Passage& passage, const std::vector<Cut>& cuts)
{
    std::vector<std::size_t> offsets = {0};
    for (const Cut& cut : cuts)
        offsets.push_back(std::max(offsets.back(), cut.word < passage.words.size()
                                                       ? passage.words[cut.word].offset
                                                       : passage.script.size()));
    offsets.push_back(passage.script.size());
    std::vector<std::string> pieces;
    for (std::size_t i = 0; i + 1 < offsets.size(); ++i)
        pieces.push_back(Trimmed(passage.script.substr(offsets[i], offsets[i + 1] - offsets[i])));
    return pieces;
}

std::string Joined(const std::string& a, const std::string& b)
{
    if (a.empty())
        return b;
    if (b.empty())
        return a;
    return a + " " + b;
}

} // namespace

bool HoldsSpeech(const LevelEnvelope& envelope, const SpeechRule& rule)
{
    const std::vector<double>& levels = envelope.MeanSquares();
    if (levels.empty())
        return false;
    std::vector<double> sorted(levels);
    const auto tenth = sorted.begin() + static_cast<std::ptrdiff_t>(sorted.size() / 10);
    std::nth_element(sorted.begin(), tenth, sorted.end());
    // Mean squares in full-scale units: 1 is a full-scale square wave.
    const double quiet = std::max(*tenth, 1e-14);
    const double rise = quiet * std::pow(10.0, rule.minRiseDb / 10.0);
    const double least = std::pow(10.0, rule.minLevelDbfs / 10.0);
    const double needed =
        rule.minSpeechSeconds * envelope.SampleRate() / static_cast<double>(envelope.FrameLength());
    double loud = 0;
    for (double level : levels)
        if (level >= rise && level >= least)
            ++loud;
    return loud >= needed;
}

std::vector<Passage> PassagesBetweenPauses(const LevelEnvelope& envelope, long long totalSamples,
                                           const SplitOptions& options)
{
    const Splitter splitter(envelope, totalSamples, options);
    std::vector<Passage> passages;
    long long start = 0;
    for (long long middle : splitter.InnerPauseMiddles()) {
        if (middle > start && middle < totalSamples) {
            passages.push_back({start, middle, {}, {}, {}});
            start = middle;
        }
    }
    if (totalSamples > start)
        passages.push_back({start, totalSamples, {}, {}, {}});
    return passages;
}

std::vector<PlannedLesson> PlanLessons(const std::vector<Passage>& passages,
                                       const LevelEnvelope& envelope, long long totalSamples,
                                       const SplitOptions& options)
{
    const Splitter splitter(envelope, totalSamples, options);

    // Steps 1 and 2: the pieces, each within the limit, with the passage
    // each comes from.
    std::vector<std::pair<PlannedLesson, std::size_t>> pieces;
    for (std::size_t p = 0; p < passages.size(); ++p) {
        const Passage& passage = passages[p];
        SampleSpan span{splitter.Align(passage.start), splitter.Align(passage.end)};
        if (span.Length() <= 0)
            continue;
        const SampleSpan whole = span;
        if (!splitter.Trim(span)) {
            if (passage.script.empty())
                continue;
            span = whole;
        }
        const std::vector<Cut> cuts = splitter.CutsOf(span, passage);
        const std::vector<std::string> scripts = SplitScript(passage, cuts);
        long long start = span.start;
        for (std::size_t i = 0; i <= cuts.size(); ++i) {
            SampleSpan piece{start, i < cuts.size() ? cuts[i].sample : span.end};
            start = piece.end;
            if (!splitter.Trim(piece) && scripts[i].empty())
                continue;
            pieces.push_back({{piece.start, piece.end, scripts[i], passage.translation}, p});
        }
    }

    // Step 3: a lesson shorter than the minimum takes in what follows, and a
    // short last lesson joins the one before, as far as the limit allows.
    // A translation is taken once, however many pieces of its passage join.
    std::vector<PlannedLesson> lessons;
    std::vector<std::pair<std::size_t, std::size_t>> passagesOf; // first and last, per lesson
    const auto fits = [&](const PlannedLesson& into, const PlannedLesson& next) {
        return next.end - into.start <= splitter.MaxLength();
    };
    const auto join = [&](std::size_t into, const PlannedLesson& next, std::size_t first,
                          std::size_t last) {
        lessons[into].end = next.end;
        lessons[into].script = Joined(lessons[into].script, next.script);
        if (first != passagesOf[into].second)
            lessons[into].translation = Joined(lessons[into].translation, next.translation);
        passagesOf[into].second = last;
    };
    for (auto& [piece, passage] : pieces) {
        if (!lessons.empty() && lessons.back().end - lessons.back().start < splitter.MinLength() &&
            fits(lessons.back(), piece)) {
            join(lessons.size() - 1, piece, passage, passage);
            continue;
        }
        lessons.push_back(std::move(piece));
        passagesOf.push_back({passage, passage});
    }
    if (lessons.size() >= 2) {
        const std::size_t last = lessons.size() - 1;
        if (lessons[last].end - lessons[last].start < splitter.MinLength() &&
            fits(lessons[last - 1], lessons[last])) {
            const PlannedLesson tail = lessons[last];
            join(last - 1, tail, passagesOf[last].first, passagesOf[last].second);
            lessons.pop_back();
        }
    }
    return lessons;
}

/*
 * Finds how much of a model recording an attempt says, and how sure that match is.
 * CoverageFeatures turns each recording's cepstra into normalised values with deltas and voicing.
 * MatchCoverage averages both sequences into coarser frames when the product of their frame counts
 * exceeds kMostCells. It then aligns the whole attempt with a free-ended stretch of the model, and
 * again with the model reversed to price a chance match. The path is mapped back to full frames
 * and turned into an attempt position for each model frame. SpreadScript separately estimates each
 * script word's share of the speech from its syllables.
 */
#include "SpeechCoverage.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <limits>
#include <sstream>

#include "TimeWarp.h"

namespace
{

constexpr int kKeptCepstra = 5; // c0 .. c4
constexpr std::size_t kDeltaReach = 2;
constexpr double kUnevenMoveCost = 0.3;
// The voiced flag weighs as much as three normalised coefficients: voicing
// follows the words, whoever speaks them.
constexpr float kVoicingWeight = 3.0f;
// The alignment holds a cost for every pair of frames: longer recordings are
// aligned on means of several frames.
constexpr double kMostCells = 4.0e6;
// A word's length: its syllables plus this many for its consonants.
constexpr double kWordBase = 0.5;

// cost stays infinite until Align sets it. first and last are model frames in the order Align read
// them, so after a backwards alignment they count from the model's end.
struct Alignment {
    double cost = std::numeric_limits<double>::infinity();
    std::size_t first = 0;
    std::size_t last = 0;
    // For each attempt frame, the model frame it is matched with.
    std::vector<std::size_t> modelOfAttempt;
};

// Subsequence alignment: the whole attempt against a stretch of the model
// (the model frames in `order`, so that the backwards model needs no copy).
Alignment Align(const FeatureSequence& model, const FeatureSequence& attempt, bool backwards)
{
    const std::size_t m = model.Frames();
    const std::size_t n = attempt.Frames();
    const int dims = model.dims;
    Alignment result;
    // Full n by m tables, with row i for attempt frame i. Both sequences must be non-empty;
    // MatchCoverage returns before calling Align otherwise.
    std::vector<double> cost(m * n);
    std::vector<unsigned char> move(m * n, 0);
    const auto modelFrame = [&](std::size_t j) { return model.Frame(backwards ? m - 1 - j : j); };
    for (std::size_t i = 0; i < n; ++i) {
        for (std::size_t j = 0; j < m; ++j) {
            const double d = FrameDistance(attempt.Frame(i), modelFrame(j), dims);
            // Row 0 has no predecessor: the attempt may start at any model frame for free, which
            // frees the start of the stretch.
            if (i == 0) {
                cost[j] = d;
                continue;
            }
            const double* before = &cost[(i - 1) * m];
            // move records how many model frames the path advanced into this cell: 0, 1 or 2.
            // Comparisons are strict, so on a tie staying wins over advancing, and advancing by 1
            // wins over advancing by 2.
            double best = before[j] + kUnevenMoveCost;
            unsigned char step = 0;
            if (j >= 1 && before[j - 1] < best) {
                best = before[j - 1];
                step = 1;
            }
            if (j >= 2 && before[j - 2] + kUnevenMoveCost < best) {
                best = before[j - 2] + kUnevenMoveCost;
                step = 2;
            }
            cost[i * m + j] = best + d;
            move[i * m + j] = step;
        }
    }
    const double* lastRow = &cost[(n - 1) * m];
    // The cheapest cell of the last row frees the end. Dividing by n gives a mean per attempt
    // frame: a total of 150 over 100 frames gives 1.5.
    std::size_t j = static_cast<std::size_t>(std::min_element(lastRow, lastRow + m) - lastRow);
    result.cost = lastRow[j] / static_cast<double>(n);
    result.last = j;
    result.modelOfAttempt.assign(n, 0);
    // Walk back from the end, undoing each row's move; the column reached at row 0 is where the
    // stretch starts.
    for (std::size_t i = n; i-- > 0;) {
        result.modelOfAttempt[i] = j;
        if (i > 0)
            j -= move[i * m + j];
    }
    result.first = j;
    return result;
}

// Counts runs of the letters a, e, i, o, u and y in any case. The silent-e rule takes "make" from
// 2 to 1, but not "table", whose e follows l, nor "the", which has one run. A word with no such
// letter, such as "42", still counts 1.
int Syllables(const std::string& word)
{
    int groups = 0;
    bool inVowel = false;
    for (const char c : word) {
        const char lower = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        const bool vowel = std::string("aeiouy").find(lower) != std::string::npos;
        if (vowel && !inVowel)
            ++groups;
        inVowel = vowel;
    }
    // A silent final e ("make") is no syllable of its own.
    if (groups > 1 && word.size() > 2 &&
        std::tolower(static_cast<unsigned char>(word.back())) == 'e' &&
        std::string("aeiouy").find(static_cast<char>(std::tolower(
            static_cast<unsigned char>(word[word.size() - 2])))) == std::string::npos &&
        std::tolower(static_cast<unsigned char>(word[word.size() - 2])) != 'l')
        --groups;
    return std::max(1, groups);
}

// Means of `factor` consecutive frames.
FeatureSequence Coarser(const FeatureSequence& features, std::size_t factor)
{
    // A factor of 0 or 1 returns an unchanged copy.
    if (factor <= 1)
        return features;
    FeatureSequence result;
    result.dims = features.dims;
    result.hopSeconds = features.hopSeconds * static_cast<double>(factor);
    const std::size_t frames = features.Frames();
    // The last group may be shorter: 10 frames by 4 gives groups of 4, 4 and 2, each averaged over
    // its own size.
    for (std::size_t start = 0; start < frames; start += factor) {
        const std::size_t end = std::min(frames, start + factor);
        for (int d = 0; d < features.dims; ++d) {
            double sum = 0.0;
            for (std::size_t i = start; i < end; ++i)
                sum += features.Frame(i)[d];
            result.values.push_back(static_cast<float>(sum / static_cast<double>(end - start)));
        }
    }
    return result;
}

} // namespace

double CoverageResult::CoveragePercent() const
{
    // With no match this gives 0; otherwise first 10 and last 59 over 200 model frames give 50 /
    // 200 = 25 percent.
    if (modelFrames == 0 || attemptFrameOfModel.empty())
        return 0.0;
    return 100.0 * static_cast<double>(last - first + 1) / static_cast<double>(modelFrames);
}

bool CoverageResult::IsAnotherSentence() const
{
    return ratio > kAnotherSentenceRatio;
}

FeatureSequence CoverageFeatures(const FeatureSequence& cepstra, const std::vector<bool>& voiced)
{
    FeatureSequence kept;
    kept.hopSeconds = cepstra.hopSeconds;
    // Keeps at most kKeptCepstra coefficients, fewer if the input has fewer. They are normalised
    // before the deltas, so the deltas are in normalised units.
    const int dims = std::min(kKeptCepstra, cepstra.dims);
    kept.dims = dims;
    const std::size_t frames = cepstra.Frames();
    for (std::size_t i = 0; i < frames; ++i)
        kept.values.insert(kept.values.end(), cepstra.Frame(i), cepstra.Frame(i) + dims);
    NormaliseFeatures(kept);
    FeatureSequence result;
    result.hopSeconds = kept.hopSeconds;
    const bool withVoicing = !voiced.empty();
    // With five coefficients and voicing this is 12 values a frame: c0 .. c4, their deltas, the
    // voicing flag and its delta.
    result.dims = 2 * dims + (withVoicing ? 2 : 0);
    result.values.reserve(frames * 2 * static_cast<std::size_t>(dims));
    for (std::size_t i = 0; i < frames; ++i) {
        // Deltas reach from i - 2 to i + 2, clamped at the ends and not divided by the span; frame
        // 0 takes frame 2 minus frame 0.
        const float* later = kept.Frame(std::min(frames - 1, i + kDeltaReach));
        const float* earlier = kept.Frame(i >= kDeltaReach ? i - kDeltaReach : 0);
        result.values.insert(result.values.end(), kept.Frame(i), kept.Frame(i) + dims);
        for (int d = 0; d < dims; ++d)
            result.values.push_back(later[d] - earlier[d]);
        if (withVoicing) {
            // Frames beyond voiced's length count as unvoiced, so the voicing delta is -3, 0 or 3.
            const auto at = [&](std::size_t k) {
                return k < voiced.size() && voiced[k] ? kVoicingWeight : 0.0f;
            };
            result.values.push_back(at(i));
            result.values.push_back(at(std::min(frames - 1, i + kDeltaReach)) -
                                    at(i >= kDeltaReach ? i - kDeltaReach : 0));
        }
    }
    return result;
}

CoverageResult MatchCoverage(const FeatureSequence& model, const FeatureSequence& attempt)
{
    CoverageResult result;
    result.modelFrames = model.Frames();
    // Empty or mismatched inputs leave ratio 1 and attemptFrameOfModel empty, so CoveragePercent
    // gives 0.
    if (model.Frames() == 0 || attempt.Frames() == 0 || model.dims != attempt.dims)
        return result;
    const double cells = static_cast<double>(model.Frames()) * attempt.Frames();
    // 3000 model by 2500 attempt frames is 7.5e6 cells; sqrt(1.875) rounds up to 2, giving 1500 by
    // 1250 = 1.875e6 cells.
    const std::size_t factor =
        cells > kMostCells ? static_cast<std::size_t>(std::ceil(std::sqrt(cells / kMostCells))) : 1;
    const FeatureSequence coarseModel = Coarser(model, factor);
    const FeatureSequence coarseAttempt = Coarser(attempt, factor);
    Alignment match = Align(coarseModel, coarseAttempt, false);
    // Both alignments run at the same factor, so their costs per coarse attempt frame share units
    // and their ratio compares them.
    const Alignment chance = Align(coarseModel, coarseAttempt, true);
    if (factor > 1) {
        // Back to the frames: each frame takes its coarse frame's match.
        std::vector<std::size_t> fine(attempt.Frames());
        // Each frame takes its coarse match scaled back plus its offset in the group, clamped to
        // the model's last frame. With factor 2, a coarse match of 7 sends frames 14 and 15 to
        // model frames 14 and 15.
        for (std::size_t i = 0; i < fine.size(); ++i)
            fine[i] = std::min(model.Frames() - 1,
                               match.modelOfAttempt[i / factor] * factor + (i % factor));
        match.modelOfAttempt = std::move(fine);
        match.first = match.modelOfAttempt.front();
        match.last = match.modelOfAttempt.back();
    }
    result.first = match.first;
    result.last = match.last;
    result.matchCost = match.cost;
    result.chanceCost = chance.cost;
    // A chance cost of 0 gives ratio 1 if the match costs anything, and 0 if it costs nothing too.
    result.ratio = chance.cost > 0.0 ? match.cost / chance.cost : (match.cost > 0.0 ? 1.0 : 0.0);
    result.attemptFrameOfModel.assign(model.Frames(), -1.0);
    std::vector<double> sum(model.Frames(), 0.0);
    std::vector<int> count(model.Frames(), 0);
    // The sums and counts give the mean attempt frame of each model frame that several attempt
    // frames stayed on.
    for (std::size_t i = 0; i < match.modelOfAttempt.size(); ++i) {
        sum[match.modelOfAttempt[i]] += static_cast<double>(i);
        ++count[match.modelOfAttempt[i]];
    }
    // Model frames the path skipped (a move of 2) take the mean of their
    // neighbours.
    for (std::size_t j = match.first; j <= match.last; ++j) {
        // Model frame 7 matched attempt frames 3 and 4 (mean 3.5), frame 8 none and frame 9 frame
        // 5, so frame 8 gets (3.5 + 5) / 2 = 4.25. A gap at either end, or before an unmatched
        // frame, stays -1.
        if (count[j] > 0)
            result.attemptFrameOfModel[j] = sum[j] / count[j];
        else if (j > match.first && j < match.last && count[j + 1] > 0)
            result.attemptFrameOfModel[j] =
                (result.attemptFrameOfModel[j - 1] + sum[j + 1] / count[j + 1]) / 2.0;
    }
    return result;
}

std::vector<ScriptWord> SpreadScript(const std::string& script)
{
    std::vector<ScriptWord> words;
    std::istringstream in(script);
    std::string token;
    std::vector<double> weights;
    // Words are split on whitespace; punctuation inside a word, as in "don't", is kept.
    while (in >> token) {
        std::size_t begin = 0, end = token.size();
        while (begin < end && std::ispunct(static_cast<unsigned char>(token[begin])))
            ++begin;
        while (end > begin && std::ispunct(static_cast<unsigned char>(token[end - 1])))
            --end;
        // A dash or other sign standing alone is no word.
        if (std::none_of(token.begin() + static_cast<std::ptrdiff_t>(begin),
                         token.begin() + static_cast<std::ptrdiff_t>(end),
                         [](char c) { return std::isalnum(static_cast<unsigned char>(c)) != 0; }))
            continue;
        ScriptWord word;
        word.text = token.substr(begin, end - begin);
        weights.push_back(Syllables(word.text) + kWordBase);
        words.push_back(word);
    }
    double total = 0.0;
    for (const double w : weights)
        total += w;
    double at = 0.0;
    // Spans are running shares of the total weight. "Hello, world!" weighs 2.5 and 1.5, so hello
    // spans 0 .. 0.625 and world 0.625 .. 1. With no words this loop never runs, so the zero total
    // is never divided by.
    for (std::size_t k = 0; k < words.size(); ++k) {
        words[k].start = at / total;
        at += weights[k];
        words[k].end = at / total;
    }
    return words;
}

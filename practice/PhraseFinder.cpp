/*
 * Turns a LevelEnvelope's frame mean squares into pauses and phrases. PauseThreshold derives a
 * threshold from dB percentiles of the frames, and FindPauses scans for runs at or below it.
 * FindPhrases takes the stretches between pauses, merges short ones with JoinShortStretches, and
 * converts frames to sample ranges padded by keepSeconds. QuietestRun is a separate sliding-window
 * search over the same mean squares.
 */
#include "PhraseFinder.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace
{

constexpr double kMinSpreadDb = 6.0;
constexpr double kFloorDepthDb = 60.0;

double DecibelOf(double meanSquare)
{
    // Silent frames become minus infinity, so they sort below every real level.
    return meanSquare > 0.0 ? 10.0 * std::log10(meanSquare)
                            : -std::numeric_limits<double>::infinity();
}

// The p-th quantile (0..1) of the levels, by selection.
double Percentile(std::vector<double> levels, double p)
{
    // k = p·(n − 1), truncated: with 21 levels and p = 0.95, k = 19, the second highest. The
    // vector is taken by value, so nth_element may reorder it.
    const std::size_t k = static_cast<std::size_t>(p * static_cast<double>(levels.size() - 1));
    std::nth_element(levels.begin(), levels.begin() + static_cast<std::ptrdiff_t>(k), levels.end());
    return levels[k];
}

std::size_t FramesFor(double seconds, const LevelEnvelope& envelope)
{
    // The small epsilon keeps an exact multiple from rounding up. At 44100 Hz with 441-sample
    // frames, 0.2 s stays 20 frames even if the division lands just above 20.
    return static_cast<std::size_t>(
        std::ceil(seconds * envelope.SampleRate() / envelope.FrameLength() - 1e-9));
}

// The sounding stretches between pauses, in frames.
std::vector<FrameRange> SoundBetween(const std::vector<FrameRange>& pauses, std::size_t frames)
{
    std::vector<FrameRange> sounds;
    std::size_t from = 0;
    // Pauses arrive in order and never overlap. A pause at frame 0 or at the very end therefore
    // yields no empty stretch.
    for (const FrameRange& pause : pauses) {
        if (pause.first > from)
            sounds.push_back({from, pause.first});
        from = pause.end;
    }
    if (from < frames)
        sounds.push_back({from, frames});
    return sounds;
}

// Joins each stretch shorter than `minFrames` to the neighbour across the
// shorter gap, shortest first, until none is left or one stretch remains.
void JoinShortStretches(std::vector<FrameRange>& sounds, std::size_t minFrames)
{
    // Each pass merges two neighbours, so there are at most size − 1 passes.
    while (sounds.size() > 1) {
        auto shortest =
            std::min_element(sounds.begin(), sounds.end(), [](const auto& a, const auto& b) {
                return a.end - a.first < b.end - b.first;
            });
        if (shortest->end - shortest->first >= minFrames)
            return;
        const std::size_t i = static_cast<std::size_t>(shortest - sounds.begin());
        const bool hasPrev = i > 0;
        const bool hasNext = i + 1 < sounds.size();
        const std::size_t gapPrev = hasPrev ? sounds[i].first - sounds[i - 1].end : 0;
        const std::size_t gapNext = hasNext ? sounds[i + 1].first - sounds[i].end : 0;
        // Ties go to the previous neighbour; the first stretch can only join the next and the last
        // only the previous. Example: stretches [0,50), [60,65) and [90,200) with minFrames 30.
        // The middle one has gaps 10 and 25, so it joins the first and gives [0,65).
        const std::size_t left = (hasPrev && (!hasNext || gapPrev <= gapNext)) ? i - 1 : i;
        // The merged stretch also spans the pause between the two, which becomes part of the
        // phrase.
        sounds[left].end = sounds[left + 1].end;
        sounds.erase(sounds.begin() + static_cast<std::ptrdiff_t>(left) + 1);
    }
}

} // namespace

double PauseThreshold(const std::vector<double>& meanSquares)
{
    if (meanSquares.empty())
        return 0.0;
    std::vector<double> levels(meanSquares.size());
    std::transform(meanSquares.begin(), meanSquares.end(), levels.begin(), DecibelOf);
    const double loud = Percentile(levels, 0.95);
    // A minus-infinite 95th percentile means the top-ranked frames are digital silence. The
    // threshold 0 then makes only frames of exact zero quiet.
    if (!std::isfinite(loud))
        return 0.0;
    // Example: loud is −20 dB and the 10th percentile is −90 dB, so floor is lifted to −80 dB.
    const double floor = std::max(Percentile(levels, 0.10), loud - kFloorDepthDb);
    const double spread = loud - floor;
    if (spread < kMinSpreadDb)
        return 0.0;
    // Continuing: spread is 60, so the threshold is −80 + 15 = −65 dB, returned as a mean square
    // of about 3.2e−7.
    const double thresholdDb = floor + std::max(kMinSpreadDb, spread / 4.0);
    return std::pow(10.0, thresholdDb / 10.0);
}

std::vector<FrameRange> FindPauses(const LevelEnvelope& envelope, const PhraseOptions& options)
{
    const std::vector<double>& ms = envelope.MeanSquares();
    const double threshold = PauseThreshold(ms);
    const std::size_t minFrames =
        std::max<std::size_t>(1, FramesFor(options.minPauseSeconds, envelope));
    std::vector<FrameRange> pauses;
    std::size_t i = 0;
    while (i < ms.size()) {
        if (ms[i] > threshold) {
            ++i;
            continue;
        }
        std::size_t end = i;
        while (end < ms.size() && ms[end] <= threshold)
            ++end;
        // Runs touching either end count whatever their length, so quiet at the start or end is
        // never taken as part of a phrase.
        const bool atEdge = i == 0 || end == ms.size();
        if (atEdge || end - i >= minFrames)
            pauses.push_back({i, end});
        i = end;
    }
    return pauses;
}

std::vector<SampleRange> FindPhrases(const LevelEnvelope& envelope, long long sampleCount,
                                     const PhraseOptions& options)
{
    const std::size_t frames = envelope.MeanSquares().size();
    std::vector<FrameRange> sounds = SoundBetween(FindPauses(envelope, options), frames);
    JoinShortStretches(sounds, FramesFor(options.minPhraseSeconds, envelope));

    const long long frameLength = envelope.FrameLength();
    // At 44100 Hz the default 0.05 s is 2205 samples.
    const long long keep = std::llround(options.keepSeconds * envelope.SampleRate());
    std::vector<SampleRange> phrases;
    for (const FrameRange& sound : sounds) {
        SampleRange phrase;
        // Example: sound frames [20,120) with 441-sample frames and keep 2205 give samples [6615,
        // 55125). Starts are clamped at 0 and ends at sampleCount.
        phrase.start = std::max(0LL, static_cast<long long>(sound.first) * frameLength - keep);
        phrase.end = std::min(sampleCount, static_cast<long long>(sound.end) * frameLength + keep);
        // A range emptied by the clamping is dropped.
        if (phrase.end > phrase.start)
            phrases.push_back(phrase);
    }
    return phrases;
}

std::vector<SampleRange> FindPhrases(const double* samples, std::size_t count, int sampleRate,
                                     const PhraseOptions& options)
{
    LevelEnvelope envelope(sampleRate);
    envelope.Add(samples, count);
    envelope.Finish();
    return FindPhrases(envelope, static_cast<long long>(count), options);
}

std::size_t QuietestRun(const LevelEnvelope& envelope, FrameRange within, std::size_t length)
{
    const std::vector<double>& ms = envelope.MeanSquares();
    const std::size_t end = std::min(within.end, ms.size());
    if (within.first >= end)
        return within.first;
    // The run is clamped to between 1 frame and the frames available in the range.
    const std::size_t run = std::max<std::size_t>(1, std::min(length, end - within.first));
    // A sliding sum: the ranges searched are a few seconds long, far too
    // short for rounding to drift.
    double sum = 0.0;
    for (std::size_t i = within.first; i < within.first + run; ++i)
        sum += ms[i];
    double best = sum;
    std::size_t bestFirst = within.first;
    // The window slides one frame at a time. Only a strictly smaller sum replaces the best, so
    // ties keep the earliest run.
    for (std::size_t first = within.first + 1; first + run <= end; ++first) {
        sum += ms[first + run - 1] - ms[first - 1];
        if (sum < best) {
            best = sum;
            bestFirst = first;
        }
    }
    return bestFirst;
}

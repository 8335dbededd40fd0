/*
 * Tracks pitch in a recording by autocorrelation. At each hop, a mean-removed frame with a Hann
 * window is autocorrelated by FFT and divided by the window's own autocorrelation. Local maxima
 * become voiced candidates, next to one unvoiced candidate whose strength grows as the frame gets
 * quieter relative to the loudest sample. A Viterbi pass then picks one candidate per frame,
 * charging for pitch changes, voicing switches and jumps across short unvoiced gaps. The best path
 * is traced back into hz and clarity. The int16 overload only scales samples before doing the same
 * work.
 */
#include "PitchTracker.h"

#include <algorithm>
#include <cmath>

#include "FftTables.h"

namespace
{

// strength is what the Viterbi pass adds for choosing this candidate; r is the interpolated
// normalised autocorrelation at its period.
struct Candidate {
    double hz = 0.0; // 0: unvoiced
    double r = 0.0;
    double strength = 0.0;
};

int PowerOfTwoAtLeast(int n)
{
    // This is the smallest power of two that is at least n, and never below 4: for example, 2354
    // gives 4096.
    int size = 4;
    while (size < n)
        size *= 2;
    return size;
}

// The autocorrelation of `frame` (size n, zero-padded to tables.n) in re[0 ..
// n), unnormalised.
void Autocorrelation(const FftTables& tables, std::vector<double>& re, std::vector<double>& im)
{
    // The inverse transform of the power spectrum is the circular autocorrelation. Callers pad to
    // at least window + maxLag + 2, so lags up to maxLag + 1 do not wrap. Every use divides by
    // re[0], so the overall scale cancels.
    std::fill(im.begin(), im.end(), 0.0);
    FftWithTables(tables, re.data(), im.data(), false);
    for (int k = 0; k < tables.n; ++k) {
        re[k] = re[k] * re[k] + im[k] * im[k];
        im[k] = 0.0;
    }
    FftWithTables(tables, re.data(), im.data(), true);
}

} // namespace

std::size_t PitchTrack::VoicedFrames() const
{
    return static_cast<std::size_t>(
        std::count_if(hz.begin(), hz.end(), [](double f) { return f > 0.0; }));
}

PitchTrack TrackPitch(const int16_t* samples, std::size_t count, int sampleRate,
                      const PitchOptions& options)
{
    std::vector<float> values(count);
    // Dividing by 32768 maps int16 into [−1, 1).
    for (std::size_t i = 0; i < count; ++i)
        values[i] = static_cast<float>(samples[i] / 32768.0);
    return TrackPitch(values.data(), count, sampleRate, options);
}

PitchTrack TrackPitch(const float* samples, std::size_t count, int sampleRate,
                      const PitchOptions& options)
{
    PitchTrack track;
    track.hopSeconds = options.hopSeconds;
    // On bad input the track is empty apart from hopSeconds.
    if (sampleRate <= 0 || count == 0 || options.hopSeconds <= 0.0)
        return track;
    const double rate = sampleRate;
    // The window spans three periods of lowHz: with lowHz 75 at 44100 Hz, 1764 samples.
    const int window = std::max(8, static_cast<int>(std::lround(3.0 * rate / options.lowHz)));
    const int half = window / 2;
    const double lowestHz = std::min(options.lowHz, options.reachBelowHz);
    // maxLag is one period of the lowest pitch allowed. It is kept at most window − 2, so r[lag +
    // 1] is always defined.
    const int maxLag = std::min(window - 2, static_cast<int>(std::ceil(rate / lowestHz)));
    const int minLag = std::max(2, static_cast<int>(std::floor(rate / options.highHz)));
    // Example: 1764 + 588 + 2 = 2354 samples, so the FFT size is 4096.
    const FftTables& tables = TablesFor(PowerOfTwoAtLeast(window + maxLag + 2));
    const int size = tables.n;

    std::vector<double> hann(static_cast<std::size_t>(window));
    for (int i = 0; i < window; ++i)
        hann[i] = 0.5 - 0.5 * std::cos(2.0 * M_PI * (i + 0.5) / window);
    std::vector<double> re(static_cast<std::size_t>(size)), im(static_cast<std::size_t>(size));
    // The window's own autocorrelation, normalised: what a constant would give.
    std::fill(re.begin(), re.end(), 0.0);
    std::copy(hann.begin(), hann.end(), re.begin());
    Autocorrelation(tables, re, im);
    std::vector<double> windowR(static_cast<std::size_t>(maxLag + 2));
    // Dividing frame autocorrelations by this undoes the taper's fall-off with lag, so a strictly
    // periodic signal gives r near 1 at its period.
    for (int lag = 0; lag <= maxLag + 1; ++lag)
        windowR[lag] = re[lag] / re[0];

    // The loudest sample (not relative to the recording's mean, which silence
    // added before or after would move).
    double loudest = 0.0;
    for (std::size_t i = 0; i < count; ++i)
        loudest = std::max(loudest, static_cast<double>(std::fabs(samples[i])));

    // Frame centres lie at 0, hop, 2·hop and so on, up to the last sample. Example: 44100 samples
    // at 44100 Hz with a 0.01 s hop give 99 + 1 = 100 frames.
    const std::size_t frames = static_cast<std::size_t>(std::floor(static_cast<double>(count - 1) /
                                                                   rate / options.hopSeconds)) +
                               1;
    const double unvoicedScale = options.silenceThreshold / (1.0 + options.voicingThreshold);
    std::vector<std::vector<Candidate>> candidates(frames);
    std::vector<double> frame(static_cast<std::size_t>(window));
    std::vector<double> r(static_cast<std::size_t>(maxLag + 2));
    for (std::size_t f = 0; f < frames; ++f) {
        const long long centre = std::llround(static_cast<double>(f) * options.hopSeconds * rate);
        const long long first = centre - half;
        double frameMean = 0.0;
        for (int i = 0; i < window; ++i) {
            const long long at = first + i;
            // Samples before the start or after the end of the recording are zeros.
            frame[i] = at >= 0 && at < static_cast<long long>(count) ? samples[at] : 0.0;
            frameMean += frame[i];
        }
        frameMean /= window;
        double peak = 0.0;
        std::fill(re.begin(), re.end(), 0.0);
        for (int i = 0; i < window; ++i) {
            const double centred = frame[i] - frameMean;
            peak = std::max(peak, std::fabs(centred));
            re[i] = centred * hann[i];
        }
        std::vector<Candidate>& here = candidates[f];
        const double relativePeak = loudest > 0.0 ? peak / loudest : 0.0;
        Candidate unvoiced;
        // A frame whose peak reaches 2·unvoicedScale of the loudest sample gets just
        // voicingThreshold. Quieter frames get more, up to voicingThreshold + 2 for silence.
        unvoiced.strength =
            options.voicingThreshold + std::max(0.0, 2.0 - relativePeak / unvoicedScale);
        here.push_back(unvoiced);
        // A frame with no signal keeps only the unvoiced candidate.
        if (peak <= 0.0)
            continue;
        Autocorrelation(tables, re, im);
        // The negated test also skips a NaN energy.
        if (!(re[0] > 0.0))
            continue;
        for (int lag = 0; lag <= maxLag + 1; ++lag)
            r[lag] = re[lag] / re[0] / windowR[lag];
        std::vector<Candidate> voiced;
        for (int lag = std::max(minLag, 1); lag <= maxLag; ++lag) {
            // A peak must be strictly above its left neighbour and at least its right one, so a
            // flat top counts once.
            if (!(r[lag] > r[lag - 1] && r[lag] >= r[lag + 1]))
                continue;
            if (r[lag] < 0.5 * options.voicingThreshold)
                continue;
            const double a = r[lag - 1], b = r[lag], c = r[lag + 1];
            const double curvature = a - 2.0 * b + c;
            double shift = curvature < 0.0 ? 0.5 * (a - c) / curvature : 0.0;
            shift = std::clamp(shift, -0.5, 0.5);
            Candidate candidate;
            // Same parabola as for spectral peaks; r is capped at 1.
            candidate.r = std::min(1.0, b - 0.25 * (a - c) * shift);
            candidate.hz = rate / (lag + shift);
            if (candidate.hz < lowestHz || candidate.hz > options.highHz)
                continue;
            // Below lowHz only a clear period counts (not a creak's).
            if (candidate.hz < options.lowHz && candidate.r < options.clearBelowLow)
                continue;
            // With positive octaveCost, a candidate an octave higher gains octaveCost over one at
            // half its frequency.
            candidate.strength =
                candidate.r + options.octaveCost * std::log2(candidate.hz / options.lowHz);
            voiced.push_back(candidate);
        }
        const std::size_t keep =
            std::min(voiced.size(), static_cast<std::size_t>(std::max(1, options.candidates - 1)));
        std::partial_sort(
            voiced.begin(), voiced.begin() + static_cast<std::ptrdiff_t>(keep), voiced.end(),
            [](const Candidate& x, const Candidate& y) { return x.strength > y.strength; });
        here.insert(here.end(), voiced.begin(), voiced.begin() + static_cast<std::ptrdiff_t>(keep));
    }

    // The best path (Viterbi): score[f][k] is the best sum of strengths minus
    // transition costs of a path ending in candidate k of frame f. A path
    // remembers its last voiced pitch through an unvoiced stretch, so that a
    // consonant or a short pause is no cheap way to another octave: the jump
    // is charged on the far side, in full up to bridgeSeconds of gap and
    // fading to nothing at twice that.
    const double perHop = 0.01 / options.hopSeconds;
    const double jumpCost = options.octaveJumpCost * perHop;
    const double switchCost = options.voicedUnvoicedCost * perHop;
    const double leapCost = options.leapCost * perHop;
    constexpr double kFifth = 7.0 / 12.0;
    const double bridgeFrames = options.bridgeSeconds / options.hopSeconds;
    std::vector<std::vector<double>> score(frames);
    std::vector<std::vector<int>> from(frames);
    std::vector<std::vector<double>> lastHz(frames);
    std::vector<std::vector<double>> gap(frames);
    for (std::size_t f = 0; f < frames; ++f) {
        const std::vector<Candidate>& here = candidates[f];
        score[f].assign(here.size(), 0.0);
        from[f].assign(here.size(), 0);
        lastHz[f].assign(here.size(), 0.0);
        gap[f].assign(here.size(), 0.0);
        for (std::size_t k = 0; k < here.size(); ++k) {
            const bool voicedHere = here[k].hz > 0.0;
            // The first frame has no predecessor, so its score is its own strength.
            if (f == 0) {
                score[f][k] = here[k].strength;
                lastHz[f][k] = here[k].hz;
                continue;
            }
            const std::vector<Candidate>& before = candidates[f - 1];
            double best = -1e300;
            int bestFrom = 0;
            for (std::size_t j = 0; j < before.size(); ++j) {
                double cost = 0.0;
                const bool voicedBefore = before[j].hz > 0.0;
                if (voicedHere && voicedBefore) {
                    // A voice glides: a leap of more than a fifth from one
                    // frame to the next is an octave error, dearer still.
                    const double octaves = std::fabs(std::log2(here[k].hz / before[j].hz));
                    // Example: 200 to 210 Hz is 0.07 octave, costing jumpCost · 0.07. 100 to 200
                    // Hz costs jumpCost plus leapCost · (1 − 0.583).
                    cost = jumpCost * octaves + leapCost * std::max(0.0, octaves - kFifth);
                } else if (voicedHere != voicedBefore) {
                    cost = switchCost;
                    const double remembered = lastHz[f - 1][j];
                    if (voicedHere && remembered > 0.0) {
                        const double fade =
                            std::clamp(2.0 - gap[f - 1][j] / std::max(1.0, bridgeFrames), 0.0, 1.0);
                        cost += fade * jumpCost * std::fabs(std::log2(here[k].hz / remembered));
                    }
                }
                const double total = score[f - 1][j] - cost;
                // Only a strictly better total replaces the best, so on ties the lowest j, the
                // unvoiced candidate, wins.
                if (total > best) {
                    best = total;
                    bestFrom = static_cast<int>(j);
                }
            }
            score[f][k] = best + here[k].strength;
            from[f][k] = bestFrom;
            // An unvoiced choice inherits the remembered pitch and the gap count of the path it
            // extends, with the gap counting one more frame.
            lastHz[f][k] =
                voicedHere ? here[k].hz : lastHz[f - 1][static_cast<std::size_t>(bestFrom)];
            gap[f][k] = voicedHere ? 0.0 : gap[f - 1][static_cast<std::size_t>(bestFrom)] + 1.0;
        }
    }
    track.hz.assign(frames, 0.0);
    track.clarity.assign(frames, 0.0);
    std::size_t k = static_cast<std::size_t>(
        std::max_element(score.back().begin(), score.back().end()) - score.back().begin());
    // The best end is traced back through from, counting down with an unsigned index.
    for (std::size_t f = frames; f-- > 0;) {
        track.hz[f] = candidates[f][k].hz;
        // Unvoiced frames get hz 0 and clarity 0.
        track.clarity[f] = candidates[f][k].r;
        k = static_cast<std::size_t>(from[f][k]);
    }
    return track;
}
